#pragma once

// What each node of a tree computes over a block of rows, found once before a
// block program is built: the same value for every row (a constant), a
// variable's value read for each block, or a value per row; and which nodes
// have a column function at or below them. Analyze refuses the trees whose
// rows cannot be computed in blocks: an assignment below the root, a tree
// reading the symbol its root assigns, a node whose children the blocks
// cannot follow, and a column function inside a branch of an if.
//
// Used by one thread at a time; no locks.

#include <QtGlobal>

#include <unordered_map>
#include <vector>

struct CalcNode;
class ZCalcTransformCall;

class ZCalcBlockShapes
{
public:
    enum class Shape : quint8
    {
        Constant,
        Symbol,
        Rows,
        Impossible
    };
    struct NodeInfo
    {
        Shape shape = Shape::Constant;
        bool transforms = false; // a column function below or at the node
    };

    // False when the tree does not compile; the shapes found so far stay.
    bool Analyze(CalcNode* root);
    // A node the analysis did not reach is a constant without transforms.
    const NodeInfo& InfoOf(const CalcNode* node) { return m_info[node]; }
    // The call records of the tree's column functions, children first.
    const std::vector<ZCalcTransformCall*>& GetTransforms() const { return m_transforms; }

private:
    std::unordered_map<const CalcNode*, NodeInfo> m_info;
    std::vector<ZCalcTransformCall*> m_transforms;
};
