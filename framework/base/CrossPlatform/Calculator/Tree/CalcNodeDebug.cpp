/*
 * Renders expression trees as text for diagnostics, in two forms. CalcNodeDumpText builds an
 * indented listing that DumpCalcNode sends on through CalcDebugPrint, while CalcNodeToText hands a
 * sink one item per node plus extra detail items. Both walk with an explicit stack and ask
 * ChildrenOf which slots hold nodes to enter, since a slot may instead hold a symbol, a text or a
 * number. DumpLine and ItemText choose the wording for the two forms, and neither walk changes the
 * tree.
 */
#include "Calculator/Tree/CalcNodeDebug.h"

#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Parsing/CalcCharacters.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"

#include <QDebug>
#include <QStringList>
#include <vector>

namespace {

using namespace CalcNodeType;

QString Utf8(const char* text)
{
    // A null text becomes an empty string, so callers can concatenate the result without testing
    // it first.
    return text ? QString::fromUtf8(text) : QString();
}

QString SymbolName(const CalcSymbol* symbol)
{
    return symbol ? QString::fromUtf8(symbol->name) : QString();
}

// The operator symbol of a binary kind; empty for other kinds.
QString OperatorSymbol(qint32 type)
{
    // These are display labels. ItemText handles ImplicitMultiply and SuperscriptPower before it
    // falls back on this table, so their labels there differ from the ones here.
    switch (type) {
    case Add:
        return QStringLiteral("+");
    case Subtract:
        return QStringLiteral("-");
    case Multiply:
        return QStringLiteral("*");
    case Divide:
        return QStringLiteral("\\");
    case ImplicitMultiply:
        return QStringLiteral(" ");
    case Power:
    case SuperscriptPower:
        return QStringLiteral("^");
    case Greater:
        return QStringLiteral(">");
    case Less:
        return QStringLiteral("<");
    case NotEqual:
        return QStringLiteral("<>");
    case Equal:
        return QStringLiteral("==");
    case GreaterEqual:
        return QStringLiteral(">=");
    case LessEqual:
        return QStringLiteral("<=");
    case ArgumentList:
        return QStringLiteral(",");
    default:
        return QString();
    }
}

QString DumpLine(const CalcNode* node)
{
    // The type decides which member of each slot union may be read, so a new kind needs its own
    // case here before its slots are touched.
    switch (node->type) {
    case Number:
        // The width pads to at least 12 characters with up to 8 significant digits: 2.5 is printed
        // with nine blanks in front of it.
        return QString::asprintf("number %12.8g", node->left.number);
    case DegreesNumber:
        return QString::asprintf("number %4.4g degrees", node->left.number);
    case Reference:
        // A null symbol means the reference is unbound, and only then does the right slot hold the
        // name's text. With a symbol present the same slot may hold a unit node, so the text must
        // not be read.
        if (node->left.symbol == nullptr)
            return QStringLiteral("bad meas. ref ") + Utf8(node->right.text);
        return (CalcSymbolKind::IsMeasurement(node->left.symbol->kind) ? QStringLiteral("meas. ref ")
                                                                       : QStringLiteral("ref ")) +
               SymbolName(node->left.symbol);
    case AbsoluteValue:
    case UnaryPlus:
    case UnaryMinus:
    case Parentheses:
        return QStringLiteral("unop %1").arg(node->type);
    case BuiltinCall:
    case UserCall:
        return QStringLiteral("function %1").arg(node->left.symbol ? node->left.symbol->functionId : 0);
    case Transform:
        // The left slot of a Transform is its call record, not a symbol. A missing record shows as
        // -2, while a call without a symbol shows as 0.
        return QStringLiteral("function %1")
            .arg(node->left.transform ? node->left.transform->GetFunctionId() : -2);
    case Assignment:
        return QStringLiteral("==> ") + SymbolName(node->left.symbol);
    case ExpressionString:
        return QStringLiteral("Expression String: ") + Utf8(node->left.text);
    case BadAssignment:
        return QStringLiteral("Bad Assignment ") + SymbolName(node->left.symbol) + QStringLiteral(" = ");
    case Infinity:
        // Shows the text as written and falls back to "inf"; the sign kept in the left slot
        // appears only in ItemText.
        return QStringLiteral("infinity: ") +
               (node->right.text ? Utf8(node->right.text) : QStringLiteral("inf"));
    case EmptyParameter:
        return QStringLiteral("<emptyParam>");
    default:
        // A kind that is neither a binary operator nor an argument list still gets a line with its
        // number, so no node drops out of the dump.
        if (IsBinaryOperatorType(node->type) || node->type == ArgumentList)
            return QStringLiteral("binop %1 (%2)").arg(node->type).arg(OperatorSymbol(node->type));
        return QStringLiteral("bad nodeType %1").arg(node->type);
    }
}

// The children a view walks: the owned ones, and for a reference its unit.
void ChildrenOf(const CalcNode* node, const CalcNode*& left, const CalcNode*& right, bool& hasLeft,
                bool& hasRight)
{
    // The flags tell "this kind has the child" apart from "the child is there". A true flag with a
    // null pointer is a missing operand, which the dump prints as NULL. The right slots of
    // references and unit selectors are left out because they may hold something other than an
    // operand; AddDetailItems shows units and data sets instead.
    hasLeft = CalcNodeHasLeft(node);
    hasRight = CalcNodeHasRight(node) && node->type != Reference && node->type != UnitSelector;
    left = hasLeft ? node->left.node : nullptr;
    right = hasRight ? node->right.node : nullptr;
}

QString ItemText(const CalcNode* node, int& kind)
{
    // Operator is the default, so the cases below that set no kind, the final fallback included,
    // are reported as operators.
    kind = ICalcTreeSink::Operator;
    switch (node->type) {
    case Number:
    case DegreesNumber:
        kind = node->type == Number ? ICalcTreeSink::Literal : ICalcTreeSink::DegreesLiteral;
        // The text as written wins. Without it the value is formatted to 6 significant digits, so
        // 1234567 shows as 1.23457e+06.
        return node->right.text ? Utf8(node->right.text) : QString::number(node->left.number, 'g', 6);
    case Reference: {
        kind = ICalcTreeSink::Name;
        const CalcSymbol* symbol = node->left.symbol;
        if (symbol == nullptr)
            return Utf8(node->right.text);
        if (symbol->quoted != 0)
            return QLatin1Char('"') + SymbolName(symbol) + QLatin1Char('"');
        // The first ten characters of the identifier's text are the opening brace, eight hex
        // digits and a hyphen, enough to tell apart symbols that share a name.
        return SymbolName(symbol) + QLatin1Char(';') + symbol->euid.toString().left(10);
    }
    case AbsoluteValue:
        kind = ICalcTreeSink::PrefixGroup;
        return QStringLiteral("| |");
    case UnaryPlus:
        kind = ICalcTreeSink::PrefixGroup;
        return QStringLiteral("+");
    case UnaryMinus:
        kind = ICalcTreeSink::PrefixGroup;
        return QStringLiteral("-");
    case Parentheses:
        kind = ICalcTreeSink::PrefixGroup;
        return QStringLiteral("()");
    case ImplicitMultiply:
        return QStringLiteral("(*)");
    case SuperscriptPower:
        return QStringLiteral("(^)");
    case BuiltinCall:
    case UserCall:
    case FunctionDefinition:
        kind = ICalcTreeSink::Function;
        return SymbolName(node->left.symbol);
    case Transform:
        kind = ICalcTreeSink::Function;
        // The trailing asterisk distinguishes a bound Transform from a BuiltinCall of the same
        // function.
        return (node->left.transform ? QString::fromUtf8(node->left.transform->GetFunctionName())
                                     : QString()) +
               QLatin1Char('*');
    case Assignment:
    case BadAssignment:
        kind = ICalcTreeSink::AssignmentItem;
        return SymbolName(node->left.symbol) + QStringLiteral(" = ");
    case ExpressionString:
        kind = ICalcTreeSink::Literal;
        return Utf8(node->left.text);
    case ModelRange:
        kind = ICalcTreeSink::Structure;
        return QStringLiteral("ModelRange");
    case ValueRange:
        kind = ICalcTreeSink::Structure;
        return QStringLiteral("ValueRange");
    case BranchIfThen:
        kind = ICalcTreeSink::Structure;
        return QStringLiteral("BranchIfThen");
    case BranchIfThenElse:
        kind = ICalcTreeSink::Structure;
        return QStringLiteral("BranchIfThEl");
    case BranchThenElse:
        kind = ICalcTreeSink::Structure;
        return QStringLiteral("BranchThenElse");
    case Sequence:
        kind = ICalcTreeSink::Structure;
        return QStringLiteral(";");
    case Infinity:
        kind = ICalcTreeSink::Literal;
        // A sign of zero means that none was given, hence the third form without plus or minus.
        return node->left.sign < 0 ? QStringLiteral("-inf")
                                   : (node->left.sign > 0 ? QStringLiteral("+inf") : QStringLiteral("inf"));
    case EmptyParameter:
        kind = ICalcTreeSink::Literal;
        return QStringLiteral("empty");
    case UnresolvedColumn:
        kind = ICalcTreeSink::Name;
        return QStringLiteral("[]");
    default:
        return OperatorSymbol(node->type);
    }
}

// The extra items below a node: units and data sets of references, the
// parameters of a definition, the transform of a Transform.
void AddDetailItems(const CalcNode* node, int depth, void* item, ICalcTreeSink& sink)
{
    // The symbol has to be tested before the right slot is read as a node: in an unbound reference
    // that slot is text, and looking up its type would read characters as a node.
    if (node->type == Reference && node->left.symbol && node->right.node &&
        node->right.node->type == UnitSelector) {
        const CalcNode* unit = node->right.node;
        // -1 stands for no unit index and adds no item.
        if (unit->left.integer != -1)
            sink.AddItem(depth + 1, ICalcTreeSink::Literal, QString::number(unit->left.integer), item);
        const CalcNode* dataGroup = unit->right.node;
        if (dataGroup && dataGroup->type == DataGroupSelector) {
            void* dataSet =
                sink.AddItem(depth + 1, ICalcTreeSink::Structure, QStringLiteral("DataSet"), item);
            // The data group keeps two plain integers in its slots, the type on the left and the
            // number on the right. Both items hang below the DataSet item, so depth and parent
            // move down together.
            sink.AddItem(depth + 2, ICalcTreeSink::Literal,
                         QStringLiteral("Type %1").arg(dataGroup->left.integer), dataSet);
            sink.AddItem(depth + 2, ICalcTreeSink::Literal,
                         QStringLiteral("Number %1").arg(dataGroup->right.integer), dataSet);
        }
    } else if (node->type == FunctionDefinition && node->left.symbol) {
        QStringList names;
        // The parameters are the symbols in the definition's dependency list, in list order: x and
        // y give "x,y". An empty list still adds an item, with empty text.
        for (const CalcSymbolCell* cell = node->left.symbol->dependencies; cell; cell = cell->next)
            names.append(SymbolName(cell->symbol));
        sink.AddItem(depth + 1, ICalcTreeSink::Name, names.join(QLatin1Char(',')), item);
    } else if (node->type == Transform) {
        const QUuid dataSet = node->left.transform ? node->left.transform->GetDataSetIdentity() : QUuid();
        sink.AddItem(depth + 1, ICalcTreeSink::Structure,
                     dataSet.isNull() ? QStringLiteral("Xform")
                                      : QStringLiteral("Xform, DSID=") + dataSet.toString(),
                     item);
    }
}

} // namespace

void CalcDebugPrint(int level, const QString& text, int lineNumber)
{
    // noquote keeps QDebug from quoting and escaping the text, which would turn the line breaks of
    // a multi-line dump into escape sequences. The line number is used only for errors.
    if (level > 0)
        qDebug().noquote() << QStringLiteral("%1: error: ").arg(lineNumber) + text;
    else
        qDebug().noquote() << text;
}

QString CalcNodeDumpText(const CalcNode* root)
{
    struct Step
    {
        const CalcNode* node;
        int depth;
        const char* side;
    };
    QStringList lines;
    std::vector<Step> stack;
    stack.push_back({root, 0, ""});
    while (!stack.empty()) {
        // The step is copied before the pop, because the pushes below may reuse or reallocate the
        // stack's storage.
        const Step step = stack.back();
        stack.pop_back();
        const QString indent = QString(step.depth * 2, QLatin1Char(' ')) + QLatin1String(step.side);
        // Reached for a null root, whose whole dump is this one line, and for a child the node's
        // kind calls for but does not have.
        if (step.node == nullptr) {
            lines.append(indent + QStringLiteral("NULL"));
            continue;
        }
        lines.append(indent + DumpLine(step.node));
        const CalcNode* left = nullptr;
        const CalcNode* right = nullptr;
        bool hasLeft = false;
        bool hasRight = false;
        ChildrenOf(step.node, left, right, hasLeft, hasRight);
        // The right child is pushed first so that the left subtree is popped and printed
        // completely before it: 1 + 2 gives the Add, then L with 1, then R with 2.
        if (hasRight)
            stack.push_back({right, step.depth + 1, "R "});
        if (hasLeft)
            stack.push_back({left, step.depth + 1, "L "});
    }
    return lines.join(QLatin1Char('\n'));
}

void DumpCalcNode(const CalcNode* root)
{
    CalcDebugPrint(0, CalcNodeDumpText(root), 0);
}

void CalcNodeToText(const CalcNode* root, ICalcTreeSink& sink)
{
    struct Step
    {
        const CalcNode* node;
        int depth;
        void* parent;
    };
    std::vector<Step> stack;
    // A null root sends nothing to the sink, unlike the dump, which prints NULL.
    if (root)
        stack.push_back({root, 0, nullptr});
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        const CalcNode* node = step.node;
        int kind = 0;
        const QString text = ItemText(node, kind);
        // The returned handle is needed for the state, for the detail items and as the parent of
        // both children, so the item has to be added before any of them.
        void* item = sink.AddItem(step.depth, kind, text, step.parent);
        // Undefined and Bound share one sink state, and an Ordinary node makes no SetState call.
        if (node->valueState == CalcValueState::Constant)
            sink.SetState(item, ICalcTreeSink::ConstantState);
        else if (node->valueState == CalcValueState::Undefined || node->valueState == CalcValueState::Bound)
            sink.SetState(item, ICalcTreeSink::UnboundState);
        else if (node->valueState == CalcValueState::Invalid)
            sink.SetState(item, ICalcTreeSink::InvalidState);
        // Detail items go out before the children are popped, so a sink receives them ahead of the
        // operands.
        AddDetailItems(node, step.depth, item, sink);
        const CalcNode* left = nullptr;
        const CalcNode* right = nullptr;
        bool hasLeft = false;
        bool hasRight = false;
        ChildrenOf(node, left, right, hasLeft, hasRight);
        // Tests the pointers rather than the flags, so missing operands are skipped and ItemText
        // never receives null.
        if (right)
            stack.push_back({right, step.depth + 1, item});
        if (left)
            stack.push_back({left, step.depth + 1, item});
    }
}

QByteArray PrependChar(const QByteArray& text, char ch)
{
    // Where char is signed, converting it directly would sign-extend values above 0x7F. Going
    // through unsigned char keeps byte 0xE9 as U+00E9, which takes two bytes in UTF-8.
    return CalcCharacters::Encode(char32_t(static_cast<unsigned char>(ch))) + text;
}
