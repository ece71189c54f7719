/*
 * Answers questions about what an expression yields, mostly by reading the flags its last check
 * stored; no check is run here, so the expression must have been checked before. The model range
 * and the number format are also read from the tree itself. A false return means the question does
 * not apply, and some methods write their outputs even then.
 */
#include "Calculator/Scopes/ZCalcResultForm.h"

#include "Calculator/Checks/CalcCheckResult.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcNodeWalks.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Numbers/ZNumberFormatter.h"

bool ZCalcResultForm::GetConstantResult(bool& valid, ZDataValue& value) const
{
    if (!m_expression || !m_expression->GetRoot())
        return false;
    const CalcCheckResult& check = m_expression->GetCheckResult();
    if ((check.sourceFlags & 0xFF) != 0 ||
        (check.flags & (CalcCheckFlags::ModelRange | CalcCheckFlags::TransformCall)))
        return false;
    // True is returned for a constant with an unacceptable status too, so callers must look at
    // valid as well. The value stays empty unless the root was already evaluated to a constant.
    valid = CalcCheckResult::IsStatusAcceptable(check.status);
    const CalcNode* root = m_expression->GetRoot();
    value = root->valueState == CalcValueState::Constant ? ZDataValue(root->storedValue) : ZDataValue();
    return true;
}

bool ZCalcResultForm::GetCheckFlags(bool& f10, bool& f20) const
{
    f10 = f20 = false;
    if (!m_expression || !m_expression->GetRoot())
        return false;
    const quint32 flags = m_expression->GetCheckResult().flags;
    if (!(flags & CalcCheckFlags::ModelRange))
        return false;
    f10 = flags & CalcCheckFlags::ContinuousRange;
    f20 = flags & CalcCheckFlags::UnboundedRange;
    return true;
}

bool ZCalcResultForm::GetSeriesFlags(bool& f10, bool& f20) const
{
    f10 = f20 = false;
    if (!m_expression)
        return false;
    const CalcCheckResult& check = m_expression->GetCheckResult();
    // The low byte must be exactly 9, with 0x80000 set and 0x100000 clear: 0x80009 passes,
    // 0x180009 does not.
    if ((check.sourceFlags & 0xFF) != 9 || !(check.sourceFlags & 0x80000) || (check.sourceFlags & 0x100000))
        return false;
    f10 = check.flags & CalcCheckFlags::ContinuousRange;
    f20 = check.flags & CalcCheckFlags::UnboundedRange;
    return true;
}

bool ZCalcResultForm::IsDefined() const
{
    if (!m_expression)
        return false;
    const CalcCheckResult& check = m_expression->GetCheckResult();
    switch (check.resultKind) {
    case 0:
        // Kind 0 needs both the undefined-names status and dependencies, kinds 1 and 4 just
        // dependencies; other kinds count as defined.
        return check.status == CalcStatus::ValidWithUndefinedNames && m_expression->HasDependencies();
    case 1:
    case 4:
        return m_expression->HasDependencies();
    default:
        return true;
    }
}

bool ZCalcResultForm::GetCheckValue(int& window) const
{
    const int maxWindow = m_expression ? m_expression->GetCheckResult().maxWindow : 0;
    if (maxWindow == 0)
        return false;
    window = maxWindow;
    return true;
}

bool ZCalcResultForm::GetIndexRange(bool& single, int& first, int& second) const
{
    if (!m_expression)
        return false;
    const CalcCheckResult& check = m_expression->GetCheckResult();
    // Both values are written before the flags are looked at, so they change even when false is
    // returned, while single does not. Filters takes precedence over EvenDerivative.
    first = check.lookBack;
    second = check.lookAhead;
    if (check.flags & CalcCheckFlags::Filters) {
        single = true;
        return true;
    }
    if (check.flags & CalcCheckFlags::EvenDerivative) {
        single = false;
        return true;
    }
    return false;
}

bool ZCalcResultForm::GetIndexFlags(bool& f4000, bool& f2000) const
{
    if (!m_expression)
        return false;
    const quint32 flags = m_expression->GetCheckResult().flags;
    f4000 = flags & 0x4000;
    f2000 = flags & 0x2000;
    // 0x40000 is enough alone; otherwise 0x1000 counts unless 0x8000 is set. So 0x1000 gives true,
    // 0x9000 false and 0x49000 true.
    return (flags & 0x40000) || ((flags & 0x1000) && !(flags & 0x8000));
}

bool ZCalcResultForm::GetModelRange(bool& byStep, double& start, double& end, double& step, int& count) const
{
    bool f10 = false, f20 = false;
    if (!GetCheckFlags(f10, f20))
        return false;
    const CalcNode* range = m_expression->GetRoot();
    // For an assignment the range is the right-hand side.
    if (range && range->type == CalcNodeType::Assignment)
        range = range->right.node;
    if (range == nullptr)
        return false;
    byStep = false;
    const CalcNode* countNode = range->type == CalcNodeType::ModelRange ? range->right.node : nullptr;
    // A sign on the third part marks it as a step: a plain 10 is a count, while a negative number
    // or a part under a unary plus or minus is a step. The plus is what lets a positive step be
    // told from a count.
    const bool stepForm =
        countNode &&
        ((countNode->type == CalcNodeType::Number && countNode->left.number < 0) ||
         countNode->type == CalcNodeType::UnaryPlus || countNode->type == CalcNodeType::UnaryMinus);
    if (stepForm) {
        byStep = true;
        count = 0;
        ReadModelRange(range, start, end, step);
    } else {
        step = 0;
        double real = 0;
        ReadModelRange(range, start, end, real);
        // The count is read as a double and cut toward zero, so 10.9 gives 10.
        count = int(real);
    }
    return true;
}

bool ZCalcResultForm::GetNumberFormat(ZNumberFormatter& format) const
{
    if (!m_expression || !m_expression->GetRoot())
        return false;
    const CalcCheckResult& check = m_expression->GetCheckResult();
    const bool constant = (check.sourceFlags & 0xFF) == 0 &&
                          !(check.flags & (CalcCheckFlags::ModelRange | CalcCheckFlags::TransformCall));
    if (!(check.flags & CalcCheckFlags::ModelRange) && !constant)
        return false;
    // Digits are collected in a local formatter, so the caller's format is unchanged if counting
    // fails.
    ZNumberFormatter fresh;
    fresh.SetFixedDecimals(0);
    if (!CountSignificantDigits(m_expression->GetRoot(), fresh))
        return false;
    format = fresh;
    return true;
}
