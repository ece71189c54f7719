/*
 * Owns a parsed tree together with its check result, and frees the tree at the end unless TakeRoot
 * has handed it out. Check replaces the result and both lists on each run. SetRoot and TakeRoot
 * leave them as they are, so after a change of tree they describe the old one until Check runs
 * again.
 */
#include "Calculator/ZCalcExpression.h"

#include "Calculator/CalcNode.h"
#include "Calculator/CalcNodeWalks.h"
#include "Calculator/CalcSemanticCheck.h"

ZCalcExpression::ZCalcExpression() = default;

ZCalcExpression::ZCalcExpression(const CalcExpressionOptions& options, CalcNode* root, qint32 status)
    : m_root(root), m_options(options)
{
    m_check.status = root ? status : qint32(CalcStatus::NoTree);
}

ZCalcExpression::ZCalcExpression(const CalcExpressionOptions& options, CalcNode* root,
                                 const CalcCheckResult& check)
    : m_root(root), m_options(options), m_check(check)
{
    if (root == nullptr)
        m_check.status = CalcStatus::NoTree;
}

ZCalcExpression::~ZCalcExpression()
{
    FreeCalcNodeTree(m_root, true);
}

void ZCalcExpression::SetRoot(CalcNode* root)
{
    // Without this test, setting the same tree again would free it and then keep the dangling
    // pointer.
    if (root == m_root)
        return;
    FreeCalcNodeTree(m_root, true);
    m_root = root;
}

CalcNode* ZCalcExpression::TakeRoot()
{
    CalcNode* root = m_root;
    m_root = nullptr;
    return root;
}

CalcSymbol* ZCalcExpression::AssignedSymbol() const
{
    if (m_root && (m_root->type == CalcNodeType::Assignment || m_root->type == CalcNodeType::BadAssignment))
        return m_root->left.symbol;
    return nullptr;
}

qint32 ZCalcExpression::Check(ICalcNameScopes* sources, bool allowMeasurements, CalcSymbol* cycleTarget)
{
    m_measurements.Clear();
    m_undefined.Clear();
    CalcSemanticCheck check(sources);
    check.SetAllowMeasurements(allowMeasurements);
    check.SetCycleTarget(cycleTarget);
    check.Check(m_root);
    check.CopyResult(m_check);
    m_measurements.AppendAll(check.GetMeasurements());
    m_undefined.AppendAll(check.GetUndefined());
    // Binding comes last; a tree with a rejected status skips it and keeps its plain calls.
    if (CalcCheckResult::IsStatusAcceptable(m_check.status))
        BindTransforms(m_root);
    return m_check.status;
}
