/*
 * Writes an expression tree in postfix order: operands first, then the operator or function name.
 * Operands and operators each end with a blank, so a+b*c becomes "a b c * + ". WriteNode queues
 * children and texts in output order and pushes them together, so that order alone decides the
 * result. Nothing is escaped, as this is plain text.
 */
#include "Calculator/Texts/ZCalcPostfixWriter.h"

#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Texts/ZCalcExpressionFormatter.h"
#include "Calculator/Texts/CalcTextMarkup.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"

#include <QDebug>

using namespace CalcTextMarkup;

ZCalcPostfixWriter::ZCalcPostfixWriter(const ZCalcExpressionFormatter& owner)
    : ZCalcTreeWriter(owner, Form::Postfix, false, false)
{
}

void ZCalcPostfixWriter::WriteNode(const CalcNode* node)
{
    Pieces p;
    switch (node->type) {
    case Number:
    case DegreesNumber:
    case Infinity:
        p << NumberText(node) + QLatin1Char(' ');
        break;
    case Reference:
        p << ReferenceText(node) + QLatin1Char(' ');
        break;
    case Add:
    case Subtract:
    case Multiply:
    case Divide:
    case ImplicitMultiply:
    case Power:
    case SuperscriptPower:
    case Greater:
    case Less:
    case NotEqual:
    case Equal:
    case GreaterEqual:
    case LessEqual:
        p << node->left.node << node->right.node << OperatorText(node->type) + QLatin1Char(' ');
        break;
    case ArgumentList:
        // The separator acts as an operator on its two arguments, so f(a,b) becomes "a b , f ".
        p << node->left.node << node->right.node << m_separator + QLatin1Char(' ');
        break;
    case AbsoluteValue:
    case UnaryPlus:
    case UnaryMinus:
    case Parentheses:
        // Parentheses need no token, since the order of the operands already carries the grouping.
        p << node->left.node;
        break;
    case BuiltinCall:
    case UserCall:
    case Transform:
        p << node->right.node << CallName(node) + QLatin1Char(' ');
        break;
    case Assignment:
    case BadAssignment:
        // Only the assigned expression is written, not the target's name.
        p << node->right.node;
        break;
    case ExpressionString:
        p << Utf8(node->left.text);
        break;
    case EmptyParameter:
        break;
    default:
        qDebug().noquote() << QStringLiteral("bad %1").arg(node->type);
        break;
    }
    Push(p);
}
