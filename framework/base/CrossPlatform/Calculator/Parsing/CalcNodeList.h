#pragma once

// Every node created during one parse, so that the nodes of a failed statement
// can be released together; once a tree owns them the list forgets them.

#include <QtGlobal>
#include <vector>

struct CalcNode;

class CalcNodeList
{
public:
    CalcNodeList() = default;
    ~CalcNodeList() = default; // forgets; FreeAll releases
    CalcNodeList(const CalcNodeList&) = delete;
    CalcNodeList& operator=(const CalcNodeList&) = delete;

    // Appends a node unless it is already in the list.
    void Append(CalcNode* node);
    // Appends a node just created (never in the list yet); throws std::bad_alloc
    // when the allocation limit is reached.
    void AppendNew(CalcNode* node);
    bool IsEmpty() const { return m_nodes.empty(); }
    int Count() const { return int(m_nodes.size()); }
    CalcNode* At(int index) const;
    int CountOfType(qint32 type) const;
    // The list empties; the nodes live on in the tree that owns them.
    void Forget();
    // Releases every node (without its children) and empties the list.
    void FreeAll();

    // At most this many nodes may be created into the list (negative: no limit);
    // callers that bound the size of one parse, and tests of allocation failure.
    void SetAllocationLimit(qint64 limit) { m_limit = limit; }
    // Whether NewCalcNode may add one more node.
    bool MayAllocate() const { return m_limit < 0 || qint64(m_nodes.size()) < m_limit; }

private:
    std::vector<CalcNode*> m_nodes;
    qint64 m_limit = -1;
};
