/*
 * Turns a tree node into display text, plain or rich, by collecting literal pieces and child nodes
 * in reading order and handing them over in one Push at the end. Children go into the list as
 * nodes, so a case settles just what stands before, between and after them. Blanks measured in the
 * user's text are put back through Ws, whose slot number depends on the node type and the place
 * within it. In rich text, nodes with an invalid value are marked red.
 */
#include "Calculator/Texts/ZCalcDisplayWriter.h"

#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Texts/ZCalcExpressionFormatter.h"
#include "Calculator/Texts/CalcTextMarkup.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"

#include <QDebug>

using namespace CalcTextMarkup;

ZCalcDisplayWriter::ZCalcDisplayWriter(const ZCalcExpressionFormatter& owner, bool rich)
    : ZCalcTreeWriter(owner, Form::Display, rich, false)
{
}

void ZCalcDisplayWriter::WriteNode(const CalcNode* node)
{
    Pieces p;
    const bool red = m_rich && node->valueState == CalcValueState::Invalid;
    // Calls open and close their red span inside their own case, because the span may have to end
    // before the arguments. For other nodes it encloses everything the case adds, children
    // included.
    const bool call = node->type == BuiltinCall || node->type == UserCall || node->type == Transform;
    if (red && !call)
        p << kRedSpan;
    switch (node->type) {
    case Number:
    case DegreesNumber:
    case Infinity:
        p << Ws(node, 0) << Esc(NumberText(node));
        break;
    case Reference:
        p << Ws(node, 0) << ReferenceText(node);
        break;
    case Add:
    case Subtract:
    case Multiply:
    case Divide:
    case ImplicitMultiply:
    case Power:
    case Greater:
    case Less:
    case NotEqual:
    case Equal:
    case GreaterEqual:
    case LessEqual:
        Operand(p, node, node->left.node);
        // An implicit product has no operator sign to write. Where the factors could run together,
        // as 2 and 3 would to 23, at least one blank is kept between them; 2x gets only the blanks
        // the user typed.
        if (node->type == ImplicitMultiply) {
            if (NeedsOperator(node))
                p << Mark() << (node->wsCount[0] ? Ws(node, 0) : Blanks(1));
            else
                p << Ws(node, 0);
        } else {
            p << Ws(node, 0) << Mark() << OperatorText(node->type);
        }
        Operand(p, node, node->right.node);
        break;
    case AbsoluteValue:
        p << QStringLiteral("|") << node->left.node << QStringLiteral("|");
        break;
    case UnaryPlus:
    case UnaryMinus: {
        p << Ws(node, 0) << (node->type == UnaryPlus ? QStringLiteral("+") : QStringLiteral("-"));
        const CalcNode* operand = node->left.node;
        // The sign needs parentheses when its operand binds more weakly, or the text would read as
        // a different expression: the negated sum a+b becomes -(a+b). Products and powers are
        // exempt whatever their precedence, so -a*b stays without them.
        const bool plain = !operand || IsAtom(operand->type) || IsProductOrPower(operand->type) ||
                           operand->type == Parentheses ||
                           CalcNodePrecedence(operand->type) >= CalcNodePrecedence(node->type);
        if (plain)
            p << operand;
        else
            p << QStringLiteral("(") << operand << QStringLiteral(")");
        break;
    }
    case SuperscriptPower: {
        Operand(p, node, node->left.node);
        const CalcNode* exponent = node->right.node;
        if (exponent) {
            QString digits;
            // An exponent that cannot be written in superscript characters falls back to the power
            // operator and ordinary digits. It is written here and not passed on as a child, so
            // its leading blanks have to be added here too.
            if (!ZCalcExpressionFormatter::ToSuperscript(NumberText(exponent), digits))
                digits = OperatorText(Power) + Esc(NumberText(exponent));
            p << Ws(exponent, 0) << digits;
        }
        break;
    }
    case BuiltinCall:
    case UserCall:
    case Transform: {
        // An invalid transform is red up to its closing parenthesis, while for the other calls the
        // span ends after the name and leaves the arguments to their own colouring.
        const bool keepRed = node->type == Transform;
        if (red)
            p << kRedSpan;
        p << Ws(node, 0) << Esc(CallName(node)) << Ws(node, 1);
        if (red && !keepRed)
            p << kSpanEnd;
        p << Mark() << QStringLiteral("(") << node->right.node << Ws(node, 2) << Mark()
          << QStringLiteral(")");
        if (red && keepRed)
            p << kSpanEnd;
        break;
    }
    case FunctionDefinition: {
        const CalcSymbol* function = node->left.symbol;
        p << QStringLiteral("{") << Ws(node, 0) << (function ? Esc(Utf8(function->name)) : QString())
          << Mark() << QStringLiteral("(");
        // The parameter names come from the function symbol's dependency list, in list order, and
        // not from the tree. Without a function symbol the parentheses stay empty.
        QStringList parameters;
        for (const CalcSymbolCell* cell = function ? function->dependencies : nullptr; cell;
             cell = cell->next)
            parameters << (cell->symbol ? Esc(Utf8(cell->symbol->name)) : QString());
        p << parameters.join(m_separator) << Mark() << QStringLiteral(")") << Ws(node, 1)
          << QStringLiteral("}") << Ws(node, 2) << QStringLiteral("=");
        p.Body(node->right.node, true, node->wsCount[3]);
        break;
    }
    case ArgumentList: {
        // An empty parameter has no text of its own to colour, so in rich text the separator
        // beside it turns red and shows where the argument is missing.
        const bool empty = (node->left.node && node->left.node->type == EmptyParameter) ||
                           (node->right.node && node->right.node->type == EmptyParameter);
        p << node->left.node << Ws(node, 0) << Mark();
        if (m_rich && empty)
            p << kRedSpan << m_separator << kSpanEnd;
        else
            p << m_separator;
        p << node->right.node;
        break;
    }
    case Assignment:
    case BadAssignment: {
        // When the name is omitted, its blanks and direction marks go with it and the text starts
        // at the equals sign.
        if (!OmitsName()) {
            const CalcSymbol* target = node->left.symbol;
            QString name = target ? Esc(Utf8(target->name)) : QString();
            // The quotes are added after escaping, so they reach the text as they are.
            if (target && target->quoted == 2)
                name = QLatin1Char('"') + name + QLatin1Char('"');
            p << Ws(node, 0) << DirectionMark() << name << Ws(node, 1) << DirectionMark();
        }
        p << QStringLiteral("=") << node->right.node;
        break;
    }
    case Parentheses:
        p << Ws(node, 0) << QStringLiteral("(") << node->left.node << Ws(node, 1) << QStringLiteral(")");
        break;
    case ExpressionString:
        p << Ws(node, 0) << Esc(Utf8(node->left.text));
        break;
    case ModelRange:
        p << Ws(node, 0) << QStringLiteral("{") << node->left.node << Ws(node, 1) << QStringLiteral(";");
        // A model range without a right part shows the sign for the real numbers, U+211D, after
        // the semicolon.
        if (node->right.node)
            p << node->right.node;
        else
            p << QString(QChar(0x211D));
        p << Ws(node, 2) << QStringLiteral("}");
        break;
    case ValueRange: {
        // " .. " unless the user's own blanks stand around the dots (the
        // measured blanks before ".." and before the high bound).
        const CalcNode* high = node->right.node;
        // Typed without blanks, 1..5 is shown as "1 .. 5"; blanks the user did type before the
        // dots are kept in their number.
        p << node->left.node << (node->wsCount[0] ? Ws(node, 0) : Blanks(1)) << QStringLiteral("..");
        if (!high || high->wsCount[0] == 0)
            p << Blanks(1);
        p << high;
        break;
    }
    case BranchIfThen:
        p << Ws(node, 0) << QStringLiteral("if ") << node->left.node << Ws(node, 1)
          << QStringLiteral("then ");
        p.Body(node->right.node, false, node->wsCount[2]);
        break;
    // No "then" is written here: the right child is expected to be a BranchThenElse node, which
    // writes both "then" and "else" itself.
    case BranchIfThenElse:
        p << Ws(node, 0) << QStringLiteral("if ") << node->left.node << QStringLiteral(" ")
          << node->right.node;
        break;
    case BranchThenElse:
        p << Ws(node, 0) << QStringLiteral("then ");
        p.Body(node->left.node, true, node->wsCount[1]);
        p << QStringLiteral(" ") << Ws(node, 2) << QStringLiteral("else ");
        p.Body(node->right.node, false, node->wsCount[3]);
        break;
    default:
        // Unit and data-group selectors, sequences and empty parameters are
        // written by their parents.
        break;
    }
    // Closes the span opened before the switch under the same condition, which keeps the markup
    // balanced.
    if (red && !call)
        p << kSpanEnd;
    Push(p);
}
