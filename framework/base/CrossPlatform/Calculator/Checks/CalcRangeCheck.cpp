/*
 * Checks value ranges and model ranges by computing their bounds and count straight from the tree.
 * BoundValue does the arithmetic, CheckBounds applies it to both ends, and CheckModelRange goes on
 * to judge the count against those ends. Failures and flags are written into the semantic checker
 * passed in, and m_rangeDegrees and m_symbolRead carry facts from the bounds and the count to the
 * later tests.
 */
#include "Calculator/Checks/CalcRangeCheck.h"

#include "Calculator/Checks/CalcCheckResult.h"
#include "Calculator/Checks/CalcLiterals.h"
#include "Calculator/Checks/CalcSemanticCheck.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"

#include <cmath>
#include <limits>

using namespace CalcNodeType;

namespace {

// Range bounds and counts are short expressions; deeper ones (possible only in
// documents) give no value.
constexpr int kBoundDepthLimit = 64;

// Looks only through signs and parentheses. An infinity inside a product or quotient is not
// recognised here, although the value computed for it may be infinite.
bool IsInfiniteBound(const CalcNode* node)
{
    bool negated = false;
    node = CalcLiterals::Peel(node, true, negated);
    return node && node->type == Infinity;
}

// The finiteness test is needed because infinity equals its own floor and would otherwise pass as
// whole.
bool IsWholeCount(double value)
{
    return std::isfinite(value) && value == std::floor(value);
}

} // namespace

qint8 CalcRangeCheck::CheckValueRange(CalcNode* node)
{
    Bound low;
    Bound high;
    return CheckBounds(node, low, high);
}

// Computes a bound or count recursively; value and degrees mean something only when ok is true.
// countPass selects the status for a name without a value and loosens the rule for a leading plus.
CalcRangeCheck::Bound CalcRangeCheck::BoundValue(const CalcNode* node, bool countPass, int depth)
{
    Bound bound;
    if (node == nullptr || depth > kBoundDepthLimit)
        return bound;
    switch (node->type) {
    case Number:
    case DegreesNumber: {
        const qint32 status = CalcLiterals::CheckText(node->right.text);
        if (status != 0)
            m_check.SetStatus(status);
        bound = {true, node->left.number, node->type == DegreesNumber};
        return bound;
    }
    case Infinity:
        bound = {true,
                 node->left.sign < 0 ? -std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::infinity(),
                 false};
        return bound;
    case Reference: {
        const CalcSymbol* symbol = node->left.symbol;
        if (symbol && symbol->kind >= CalcSymbolKind::Constant &&
            symbol->kind <= CalcSymbolKind::FitParameter) {
            // Tells CheckModelRange that the count came from a symbol, so it need not be written
            // as a literal.
            m_symbolRead = true;
            bound = {true, symbol->value, false};
        } else {
            m_check.SetStatus(countPass ? CalcStatus::RangeCountWithoutValue
                                        : CalcStatus::RangeBoundWithoutValue);
        }
        return bound;
    }
    case ImplicitMultiply:
    case Divide: {
        const Bound left = BoundValue(node->left.node, countPass, depth + 1);
        const Bound right = BoundValue(node->right.node, countPass, depth + 1);
        if (left.ok && right.ok) {
            bound.ok = true;
            // With A = 3, the bound 2A gives 6; one operand in degrees puts the whole result in
            // degrees.
            bound.value = node->type == Divide ? left.value / right.value : left.value * right.value;
            bound.degrees = left.degrees || right.degrees;
        }
        return bound;
    }
    case UnaryMinus:
        bound = BoundValue(node->left.node, countPass, depth + 1);
        bound.value = -bound.value;
        return bound;
    case UnaryPlus:
        // A bound accepts a plus only directly before a literal, so "+5" has a value and "+A" has
        // none. A count accepts it before anything that has a value.
        if (CalcLiterals::IsLiteral(node->left.node) || countPass)
            return BoundValue(node->left.node, countPass, depth + 1);
        return bound;
    case Parentheses:
        return BoundValue(node->left.node, countPass, depth + 1);
    default:
        return bound;
    }
}

qint8 CalcRangeCheck::CheckBounds(CalcNode* node, Bound& low, Bound& high)
{
    low = BoundValue(node->left.node, false, 0);
    high = BoundValue(node->right.node, false, 0);
    if (!low.ok || !high.ok) {
        // Replaces whatever status the two evaluations left, so a missing value outranks a
        // malformed literal in the other bound.
        m_check.m_status = CalcStatus::RangeBoundWithoutValue;
        return CalcValueState::Invalid;
    }
    if (low.degrees != high.degrees)
        m_check.SetStatus(CalcStatus::RangeDegreesMixed);
    // Kept for the signed count, whose unit must match that of the bounds.
    m_rangeDegrees = low.degrees;
    return qint8(m_check.Acceptable() ? 0 : CalcValueState::Invalid);
}

qint8 CalcRangeCheck::CheckModelRange(CalcNode* node)
{
    m_check.m_flags |= CalcCheckFlags::ModelRange;
    CalcNode* values = node->left.node;
    if (values == nullptr || values->type != ValueRange) {
        m_check.SetStatus(CalcStatus::RangeMalformed);
        return CalcValueState::Invalid;
    }
    Bound low;
    Bound high;
    const qint8 rangeClass = CheckBounds(values, low, high);
    // The inner value range is never pushed as a task of its own, so its class has to be stored
    // here.
    m_check.StoreClass(values, rangeClass);
    if (!m_check.Acceptable())
        return CalcValueState::Invalid;

    const bool lowInfinite = IsInfiniteBound(values->left.node);
    const bool highInfinite = IsInfiniteBound(values->right.node);
    const CalcNode* count = node->right.node;
    if (count == nullptr) {
        m_check.m_flags |= CalcCheckFlags::ContinuousRange;
        if (lowInfinite || highInfinite)
            m_check.m_flags |= CalcCheckFlags::UnboundedRange;
    } else if (lowInfinite) {
        // A count needs a finite low bound to start from.
        m_check.SetStatus(CalcStatus::RangeMalformed);
    } else {
        // The bounds may have read symbols too; clearing the mark makes it speak for the count
        // alone.
        m_symbolRead = false;
        const Bound steps = BoundValue(count, true, 0);
        // Only the outermost node decides. "-1" is a signed step, but "(-1)" is not and fails
        // further down for being less than 1.
        const bool isSigned = count->type == UnaryPlus || count->type == UnaryMinus ||
                              (count->type == Number && count->left.number < 0.0);
        if (!m_check.Acceptable()) {
            // the count's own failure (27 for a name without a value)
        } else if (!steps.ok) {
            m_check.SetStatus(CalcStatus::RangeCountNotPositiveInteger);
        } else if (isSigned) {
            // A signed step must lead from low to high: {0 .. 10; -1} gives 23, {10 .. 0; +1}
            // gives 24, and equal bounds give 25. The step need not be whole, so {0 .. 1; +0.1} is
            // accepted.
            if (high.value > low.value && steps.value < 0.0)
                m_check.SetStatus(CalcStatus::RangeCountAgainstBounds);
            else if (high.value == low.value)
                m_check.SetStatus(CalcStatus::RangeMalformed);
            else if (high.value < low.value && steps.value > 0.0)
                m_check.SetStatus(CalcStatus::RangeCountAgainstBoundsDown);
            if (m_check.Acceptable()) {
                if (highInfinite)
                    m_check.m_flags |= CalcCheckFlags::UnboundedRange;
                else if (steps.degrees != m_rangeDegrees)
                    m_check.SetStatus(CalcStatus::RangeCountWithoutValue);
            }
        } else if (steps.degrees) {
            m_check.SetStatus(CalcStatus::RangeCountWithoutValue);
        } else if (highInfinite) {
            // An unsigned count cannot divide an endless range: a high bound of plus infinity
            // gives 23, one of minus infinity gives 24.
            m_check.SetStatus(high.value > low.value ? CalcStatus::RangeCountAgainstBounds
                                                     : CalcStatus::RangeCountAgainstBoundsDown);
        } else if (steps.value < 1.0) {
            m_check.SetStatus(CalcStatus::RangeCountNotPositiveInteger);
        } else if (!m_symbolRead) {
            // Without a symbol the count must be a plain integer literal, so "10.0" and "10/2" are
            // both refused although their values are whole.
            double value = 0.0;
            if (m_check.IntegerLiteral(count, 1.0, false, CalcStatus::RangeCountNotPositiveInteger, value) !=
                0)
                m_check.SetStatus(CalcStatus::RangeCountNotPositiveInteger);
        } else if (!IsWholeCount(steps.value)) {
            m_check.SetStatus(CalcStatus::RangeCountNotPositiveInteger);
        }
    }
    return qint8(m_check.Acceptable() ? 0 : CalcValueState::Invalid);
}
