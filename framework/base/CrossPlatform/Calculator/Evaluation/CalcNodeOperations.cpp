/*
 * Translates an operator's node type into the id under which CalcMathFunctions::Binary computes
 * it.
 */
#include "Calculator/Evaluation/CalcNodeOperations.h"

namespace CalcNodeOperations {

qint32 OperatorId(qint32 type)
{
    using namespace CalcNodeType;
    switch (type) {
    case Add:
        return 0;
    case Subtract:
        return 1;
    case Multiply:
    case ImplicitMultiply:
        return 2;
    case Divide:
        return 3;
    case Power:
    case SuperscriptPower:
        return 10;
    case Greater:
        return 5;
    case Less:
        return 4;
    case NotEqual:
        return 9;
    case Equal:
        return 8;
    case GreaterEqual:
        return 7;
    case LessEqual:
        return 6;
    // Binary gives an empty value for -1, so a type without an id computes to empty.
    default:
        return -1;
    }
}

} // namespace CalcNodeOperations
