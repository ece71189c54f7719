#include "Calculator/Evaluation/ZCalcBlockShapes.h"

#include "Calculator/Evaluation/CalcBlockNodes.h"
#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"

bool ZCalcBlockShapes::Analyze(CalcNode* root)
{
    using namespace CalcNodeType;
    m_info.clear();
    m_transforms.clear();
    if (root == nullptr)
        return false;
    // Children before parents, without recursion.
    struct Frame
    {
        CalcNode* node;
        CalcBlockNodes::ChildList children;
        int next;
    };
    std::vector<Frame> frames;
    const CalcSymbol* assigned = root->type == Assignment ? root->left.symbol : nullptr;
    const auto enter = [&frames, root, assigned](CalcNode* node) {
        Frame frame{node, CalcBlockNodes::ChildList(), 0};
        // An assignment below the root, or a tree reading what its root
        // assigns, would see the symbol change within a block.
        if ((node->type == Assignment && node != root) ||
            (assigned && node->type == Reference && node->left.symbol == assigned))
            return false;
        if (!CalcBlockNodes::ChildrenOf(node, frame.children))
            return false;
        frames.push_back(frame);
        return true;
    };
    if (!enter(root))
        return false;
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next < frame.children.count) {
            CalcNode* child = frame.children.node[frame.next++];
            if (child && !enter(child))
                return false;
            continue;
        }
        CalcNode* node = frame.node;
        NodeInfo info;
        const CalcSymbol* symbol = node->left.symbol;
        if (node->valueState == CalcValueState::Constant) {
            info.shape = Shape::Constant;
        } else if (node->type == Reference) {
            // As the evaluator reads a reference: a constant's value, a
            // variable's, a fit parameter (none in a row), a bound column.
            if (symbol == nullptr || symbol->kind == CalcSymbolKind::Constant ||
                symbol->kind == CalcSymbolKind::FitParameter)
                info.shape = Shape::Constant;
            else if (symbol->kind == CalcSymbolKind::Variable)
                info.shape = Shape::Symbol;
            else
                info.shape = node->valueState == CalcValueState::Bound ? Shape::Rows : Shape::Constant;
        } else if (node->type == BuiltinCall && symbol && symbol->functionId == CalcBlockNodes::kRandomId) {
            info.shape = Shape::Rows;
        } else if (node->type == Transform) {
            // A transform that evaluates its argument at rows outside the
            // block by the walk needs an argument whose rows the walk can
            // compute in any order: no column function in it.
            ZCalcTransformCall* record = node->left.transform;
            if (record->NeedsEvaluator() && m_info[record->GetDataArgument()].transforms)
                return false;
            info.shape = Shape::Rows;
            info.transforms = true;
            m_transforms.push_back(record);
        } else {
            for (int i = 0; i < frame.children.count; ++i) {
                const CalcNode* child = frame.children.node[i];
                if (child == nullptr)
                    continue;
                const NodeInfo& below = m_info[child];
                if (below.shape != Shape::Constant)
                    info.shape = Shape::Rows;
                info.transforms = info.transforms || below.transforms;
                // A column function must see every row: none inside a branch.
                if (i > 0 && CalcBlockNodes::IsBranch(node->type) && below.transforms)
                    return false;
            }
        }
        m_info[node] = info;
        frames.pop_back();
    }
    return true;
}
