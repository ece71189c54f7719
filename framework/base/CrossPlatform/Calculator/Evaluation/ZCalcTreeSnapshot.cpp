#include "Calculator/Evaluation/ZCalcTreeSnapshot.h"

#include "Calculator/Evaluation/CalcBlockNodes.h"
#include "Calculator/Tree/CalcNode.h"

ZCalcTreeSnapshot::NodeRecord ZCalcTreeSnapshot::RecordOf(const CalcNode* node)
{
    NodeRecord record{node,
                      node->type,
                      node->valueState,
                      CalcBlockNodes::Bits(node->storedValue),
                      CalcBlockNodes::SlotBits(node->left),
                      CalcBlockNodes::SlotBits(node->right),
                      CalcBlockNodes::MeaningOf(node),
                      {nullptr, nullptr, nullptr},
                      0,
                      false,
                      false};
    // The children the walk goes on to, as read through argument lists,
    // branch pairs and call records.
    CalcBlockNodes::ChildList children;
    record.compiles = CalcBlockNodes::ChildrenOf(const_cast<CalcNode*>(node), children);
    for (int i = 0; i < children.count; ++i)
        record.children[i] = children.node[i];
    record.childCount = children.count;
    record.indirect = CalcBlockNodes::HasIndirectChildren(node);
    return record;
}

bool ZCalcTreeSnapshot::IsAsRecorded(const NodeRecord& record)
{
    // Field by field from the node, without a record of it in between.
    const CalcNode* node = record.node;
    if (node->type != record.type || node->valueState != record.valueState ||
        CalcBlockNodes::Bits(node->storedValue) != record.stored ||
        CalcBlockNodes::SlotBits(node->left) != record.left ||
        CalcBlockNodes::SlotBits(node->right) != record.right ||
        CalcBlockNodes::MeaningOf(node) != record.meaning)
        return false;
    // Other nodes' children are their slots, compared above.
    if (!record.indirect)
        return true;
    if (node->type == CalcNodeType::BuiltinCall) {
        // The same function (its meaning): a function of one argument goes on
        // to the argument slot; one of two reads them through a list.
        if (record.childCount != 2)
            return true;
        const CalcNode* arguments = node->right.node;
        const bool list = arguments && arguments->type == CalcNodeType::ArgumentList;
        return (list ? arguments->left.node : arguments) == record.children[0] &&
               (list ? arguments->right.node : nullptr) == record.children[1];
    }
    CalcBlockNodes::ChildList children;
    if (CalcBlockNodes::ChildrenOf(const_cast<CalcNode*>(node), children) != record.compiles ||
        children.count != record.childCount)
        return false;
    for (int i = 0; i < children.count; ++i) {
        if (children.node[i] != record.children[i])
            return false;
    }
    return true;
}

void ZCalcTreeSnapshot::Take(CalcNode* root)
{
    // Each node the evaluation reaches, parents before children.
    m_records.clear();
    m_pending.clear();
    if (root)
        m_pending.push_back(root);
    CalcBlockNodes::ChildList children;
    while (!m_pending.empty()) {
        CalcNode* node = m_pending.back();
        m_pending.pop_back();
        m_records.push_back(RecordOf(node));
        CalcBlockNodes::ChildrenOf(node, children);
        for (int i = children.count - 1; i >= 0; --i) {
            if (children.node[i])
                m_pending.push_back(children.node[i]);
        }
    }
}

bool ZCalcTreeSnapshot::Matches() const
{
    for (const NodeRecord& record : m_records) {
        if (!IsAsRecorded(record))
            return false;
    }
    return true;
}
