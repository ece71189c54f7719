#pragma once

// What decides how a tree evaluates, taken node by node: for each node the
// evaluation reaches (parents before children) its kind, stored value and
// both slots, what its symbol or call record stands for, and the children the
// evaluation goes on to. Matches tells whether the tree, as it is now, is
// still the one taken, without walking it again: while every node so far is
// as recorded, the next recorded node is still the child its parent holds.
//
// Used by one thread at a time; no locks. The tree must outlive the snapshot
// or be taken again before Matches is asked.

#include <QtGlobal>

#include <vector>

struct CalcNode;

class ZCalcTreeSnapshot
{
public:
    // Records the tree from root (nothing for null).
    void Take(CalcNode* root);
    bool Matches() const;
    int GetNodeCount() const { return int(m_records.size()); }

private:
    struct NodeRecord
    {
        const CalcNode* node;
        qint32 type;
        qint32 valueState;
        quint64 stored;
        quint64 left;
        quint64 right;
        quint64 meaning;
        const CalcNode* children[3];
        int childCount;
        bool compiles;
        bool indirect; // children not read from the node's own slots
    };

    static NodeRecord RecordOf(const CalcNode* node);
    static bool IsAsRecorded(const NodeRecord& record);

    std::vector<NodeRecord> m_records;
    std::vector<CalcNode*> m_pending; // the walk's nodes still to visit
};
