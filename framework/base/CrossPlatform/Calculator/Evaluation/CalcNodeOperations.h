#pragma once

// The value one node of an expression tree computes from the values of its
// children: operators, prefix signs, bars and calls of the built-in functions.
// Shared by the evaluator's walk over one row and its evaluation over blocks
// of rows, so that both compute every value the same way. The values handed in
// are already reduced to the flags a node keeps (see kKeptFlags); the answers
// are not yet reduced.

#include "Calculator/Evaluation/CalcMathFunctions.h"
#include "Calculator/Tree/CalcNode.h"
#include "DataStore/Values/ZDataValue.h"

#include <QtGlobal>
#include <cmath>

namespace CalcNodeOperations {

// The flags a node's value keeps: its state and the provisional bit; other
// attribute bits stay behind in the node that computed it.
constexpr uint32_t kKeptFlags = ZDataValue::StateMask | ZDataValue::ProvisionalBit;

inline ZDataValue Reduced(const ZDataValue& value)
{
    return ZDataValue::FromRaw(value.GetFlags() & kKeptFlags, value.GetRawValue());
}

// The function id behind an operator node type; -1 for other types.
qint32 OperatorId(qint32 type);

// An operator node (Add ... ImplicitMultiply, Power, SuperscriptPower and the
// comparisons) over the values of its two children.
inline ZDataValue Operator(qint32 type, const ZDataValue& left, const ZDataValue& right)
{
    const uint32_t leftFlags = left.GetFlags();
    const uint32_t rightFlags = right.GetFlags();
    const uint32_t states = ((leftFlags & ZDataValue::StateMask) << 8) | (rightFlags & ZDataValue::StateMask);
    if (type <= CalcNodeType::ImplicitMultiply && states == ((ZDataValue::Real << 8) | ZDataValue::Real)) {
        // Two real operands of the arithmetic, the common case, without the
        // round trip through the function table.
        const double a = left.GetRawValue();
        const double b = right.GetRawValue();
        double value;
        switch (type) {
        case CalcNodeType::Add:
            value = a + b;
            break;
        case CalcNodeType::Subtract:
            value = a - b;
            break;
        case CalcNodeType::Divide:
            value = a / b;
            break;
        default:
            value = a * b;
            break;
        }
        return ZDataValue::FromRaw(leftFlags | rightFlags, value);
    }
    return CalcMathFunctions::Binary(OperatorId(type), left, right);
}

// A prefix node over its child's value: unary minus negates (an empty or
// imaginary value gives empty), bars give the absolute value of the double as
// a real value (0 for an empty value, NaN for an imaginary one); unary plus and
// parentheses pass the value.
inline ZDataValue Prefix(qint32 type, const ZDataValue& operand)
{
    if (type == CalcNodeType::UnaryMinus)
        return -operand;
    if (type == CalcNodeType::AbsoluteValue)
        return ZDataValue(operand.IsEmpty() ? 0.0 : std::fabs(operand.ToDouble()));
    return operand;
}

// A call of a built-in function of two arguments; empty when the call has no
// second argument.
inline ZDataValue CallWithTwo(qint32 id, const ZDataValue& first, const ZDataValue& second, bool hasSecond)
{
    return hasSecond ? CalcMathFunctions::Binary(id, first, second) : ZDataValue();
}

// A call of a built-in function of one argument with the angle mode; for
// outputstate (id 62) the argument is the last of its list, and the call is
// empty unless it had more than one (`switchArgument`) and that one is a real
// number.
inline ZDataValue CallWithOne(qint32 id, const ZDataValue& argument, bool degrees, bool switchArgument)
{
    if (id != 62)
        return CalcMathFunctions::Unary(id, argument, degrees);
    if (switchArgument && argument.IsRealNumber())
        return ZDataValue(argument.GetRawValue() != 0.0 ? 1.0 : 0.0);
    return ZDataValue();
}

// Whether a branch condition counts as false: exactly 0, or empty.
inline bool IsFalseCondition(const ZDataValue& condition)
{
    return condition.IsEmpty() || condition.GetRawValue() == 0.0;
}

} // namespace CalcNodeOperations
