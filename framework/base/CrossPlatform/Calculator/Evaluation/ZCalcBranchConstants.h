#pragma once

// The constant subtrees a block program found inside branches of an if: the
// program computes their values without storing them when it is built, and
// they are stored in the tree, as the walk over one row stores them, only
// once a row has taken every branch side on their way, after the first block
// in which one does.
//
// Used by one thread at a time; no locks.

#include <QtGlobal>

#include <utility>
#include <vector>

struct CalcNode;
class ZCalcEvaluator;

class ZCalcBranchConstants
{
public:
    // The branch sides on a subtree's way: pairs of branch index and side
    // (1 then, 2 else).
    using Path = std::vector<std::pair<int, quint8>>;

    void Clear() { m_pending.clear(); }
    void Add(CalcNode* node, const Path& path) { m_pending.push_back({node, path, false}); }
    bool IsEmpty() const { return m_pending.empty(); }

    // Stores each subtree not stored yet whose way one of the rows 0 .. count
    // - 1 took: taken holds, per branch, rowsPerBranch entries of the side
    // each row took (0 none). True when one was stored now.
    bool StoreTaken(ZCalcEvaluator& evaluator, const quint8* taken, int rowsPerBranch, int count);

private:
    struct Pending
    {
        CalcNode* node;
        Path path;
        bool stored = false;
    };
    std::vector<Pending> m_pending;
};
