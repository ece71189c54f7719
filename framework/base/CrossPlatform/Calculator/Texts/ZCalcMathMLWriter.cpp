/*
 * Writes an expression tree as MathML, one node per WriteNode call. A call collects tags, texts
 * and child nodes in a Pieces list and pushes it, so the children are written after the call has
 * returned. The error state therefore travels with the pieces: m_inError is set when an invalid
 * node starts, and its old value is restored by a piece queued behind that node's closing tag.
 * Names pass through PlainIdentifier or ColumnIdentifier, which normalise underscores before
 * building nested subscripts. Function calls and unparsed text have their own methods, since they
 * colour only a part of what they write.
 */
#include "Calculator/Texts/ZCalcMathMLWriter.h"

#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Texts/ZCalcExpressionFormatter.h"
#include "Calculator/Texts/CalcTextMarkup.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"

#include <QDebug>

#include <algorithm>
#include <vector>

using namespace CalcTextMarkup;

namespace {

// Collapses underscore runs to one underscore and drops an underscore run that
// stands directly before a subscript digit and not directly after one.
QString NormaliseUnderscores(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (int i = 0; i < name.size();) {
        if (name.at(i) != QLatin1Char('_')) {
            out += name.at(i++);
            continue;
        }
        int end = i;
        while (end < name.size() && name.at(end) == QLatin1Char('_'))
            ++end;
        // A subscript digit opens a subscript by itself, so the underscore before it is redundant:
        // "a_₁" becomes "a₁". Between two digits it is kept, because "x₁_₂" would otherwise read
        // as the single index 12.
        const bool beforeDigit = end < name.size() && IsSubscriptDigit(name.at(end));
        const bool afterDigit = i > 0 && IsSubscriptDigit(name.at(i - 1));
        if (!(beforeDigit && !afterDigit))
            out += QLatin1Char('_');
        i = end;
    }
    return out;
}

QString PlainDigits(const QString& digits)
{
    // Expects subscript digits only. They start at U+2080, so taking off 0x2050 gives 0x30, the
    // character "0", and the others follow in order.
    QString out;
    for (const QChar c : digits)
        out += QChar(ushort(c.unicode() - 0x2050));
    return out;
}

QString Identifier(const QString& name)
{
    return Element("mi", ZCalcExpressionFormatter::Escape(name));
}

// A normalised name holding underscores or subscript digits as nested
// subscripts. Iterative and linear in the name's length: each step opens what
// a closer written at the end closes.
QString SubscriptedName(const QString& name)
{
    // Expects a name that NormaliseUnderscores has already treated. The table has one entry more
    // than the name has characters, because a name ending in an underscore moves the position to
    // n, where the lookup must still be valid.
    const int n = name.size();
    // The next subscript digit at or after each position (n: none).
    std::vector<int> nextDigit(std::size_t(n) + 1, n);
    for (int i = n - 1; i >= 0; --i)
        nextDigit[std::size_t(i)] = IsSubscriptDigit(name.at(i)) ? i : nextDigit[std::size_t(i) + 1];
    QString out;
    std::vector<const char*> closers;
    int at = 0;
    for (;;) {
        const int underscore = name.indexOf(QLatin1Char('_'), at);
        const int u = underscore < 0 ? n : underscore;
        const int s = nextDigit[std::size_t(at)];
        // Nothing left to split: the remainder is the innermost identifier. It may be empty, as
        // for "a_", and still fills the second place that msub requires.
        if (u == n && s == n) {
            out += Identifier(name.mid(at));
            break;
        }
        // "a_b_c" opens one msub with a and another with b, then ends with c, so c is the
        // subscript of b and that pair is the subscript of a.
        if (u < s) {
            // An underscore first: the head, then the rest as its subscript; a
            // leading underscore writes the rest alone.
            if (u > at) {
                out += QLatin1String("<msub>") + Identifier(name.mid(at, u - at));
                closers.push_back("</msub>");
            }
            at = u + 1;
            continue;
        }
        int e = s;
        while (e < n && IsSubscriptDigit(name.at(e)))
            ++e;
        const QString head = Identifier(name.mid(at, s - at));
        const QString digits = Element("mn", PlainDigits(name.mid(s, e - s)));
        // No underscore remains. "x₁" is a finished pair, but in "x₁y" more text follows, and the
        // mrow joins the pair and that text into one element, as an enclosing msub takes exactly
        // two children.
        if (u == n) {
            const QString pair = QLatin1String("<msub>") + head + digits + QLatin1String("</msub>");
            if (e == n) {
                out += pair;
                break;
            }
            out += QLatin1String("<mrow>") + pair;
            closers.push_back("</mrow>");
            at = e;
            continue;
        }
        // Here the digits touch the underscore: "x₁_y" gives x the subscript 1, which itself has
        // the subscript y. Otherwise text stands between them: "x₁y_z" becomes x with subscript 1,
        // followed by y with subscript z, both in one mrow.
        if (e == u) {
            out += QLatin1String("<msub>") + head + QLatin1String("<msub>") + digits;
            closers.push_back("</msub></msub>");
        } else {
            out += QLatin1String("<mrow><msub>") + head + digits + QLatin1String("</msub><msub>") +
                   Identifier(name.mid(e, u - e));
            closers.push_back("</msub></mrow>");
        }
        at = u + 1;
    }
    // The element opened last has to be closed first, hence the reverse order.
    for (auto it = closers.rbegin(); it != closers.rend(); ++it)
        out += QLatin1String(*it);
    return out;
}

} // namespace

ZCalcMathMLWriter::ZCalcMathMLWriter(const ZCalcExpressionFormatter& owner, bool documentRoot)
    : ZCalcTreeWriter(owner, Form::MathML, false, documentRoot)
{
}

QString ZCalcMathMLWriter::DataColumnStart() const
{
    // Inside an invalid part the identifier carries no colour of its own, so that it takes the red
    // of the style around it.
    return !m_inError && !m_documentRoot ? kWhiteIdentifier : QStringLiteral("<mi>");
}

QString ZCalcMathMLWriter::PlainIdentifier(QString name, bool quoted) const
{
    // Quotes are shown only for names flagged as quoted. A name that merely begins with a quote
    // loses its first and last character and is written literally, without subscripts.
    if (quoted)
        return QLatin1String("<mi>\"") + ZCalcExpressionFormatter::Escape(name) + QLatin1String("\"</mi>");
    if (name.startsWith(QLatin1Char('"')))
        return Identifier(name.mid(1, name.size() - 2));
    name = NormaliseUnderscores(name);
    return SubscriptedName(name);
}

QString ZCalcMathMLWriter::ColumnIdentifier(QString name, bool quoted, const CalcSymbol* symbol,
                                            const CalcNode* unit) const
{
    // A quoted name returns before the unit and run are looked up, so it never shows them.
    const QString start = DataColumnStart();
    if (quoted)
        return start + QLatin1Char('"') + ZCalcExpressionFormatter::Escape(name) + QLatin1Char('"') +
               QLatin1String("</mi>");
    // A name T with unit K and run "Run 1" ends up as "T(K), Run 1".
    QString suffix;
    if (symbol) {
        const QString unitText = UnitText(*symbol, unit);
        const QString runText = RunText(*symbol, unit);
        if (!unitText.isEmpty())
            suffix += QLatin1Char('(') + ZCalcExpressionFormatter::Escape(unitText) + QLatin1Char(')');
        if (!runText.isEmpty())
            suffix += QStringLiteral(", ") + ZCalcExpressionFormatter::Escape(runText);
    }
    bool subscripted = false;
    if (name.startsWith(QLatin1Char('"'))) {
        name = name.mid(1, name.size() - 2);
    } else {
        // The brackets are taken off while the name is normalised and put back afterwards, so the
        // subscript test sees only the name itself.
        const bool bracketed = IsBracketed(name);
        QString inner = bracketed ? name.mid(1, name.size() - 2) : name;
        inner = NormaliseUnderscores(inner);
        subscripted = inner.contains(QLatin1Char('_')) ||
                      std::any_of(inner.begin(), inner.end(), [](QChar c) { return IsSubscriptDigit(c); });
        name = bracketed ? QLatin1Char('[') + inner + QLatin1Char(']') : inner;
    }
    // Tested again because a name freed from its quotes above can itself be bracketed. Its
    // underscores then stay literal, as subscripted is still false.
    const bool bracketed = IsBracketed(name);
    const QString inner = bracketed ? name.mid(1, name.size() - 2) : name;
    QString body;
    // A subscripted name consists of several elements, so a single identifier tag cannot carry the
    // colour and a style element around them all does. Both opening tags are closed by the same
    // style end.
    if (subscripted) {
        const QString style = !m_inError && !m_documentRoot ? kWhiteStyle : QStringLiteral("<mstyle>");
        body = style + SubscriptedName(inner) + suffix + kStyleEnd;
    } else {
        body = start + ZCalcExpressionFormatter::Escape(inner) + suffix + QLatin1String("</mi>");
    }
    return bracketed ? kBracketFence + body + kFenceEnd : body;
}

void ZCalcMathMLWriter::WriteNode(const CalcNode* node)
{
    Pieces p;
    QString close;
    const bool wasInError = m_inError;
    // Red wins over white: once m_inError is set, undefined nodes further down open no style of
    // their own and stay red.
    if (node->valueState == CalcValueState::Invalid) {
        p << kRedStyle;
        close = kStyleEnd;
        m_inError = true;
    } else if (!m_inError && !m_documentRoot && node->valueState == CalcValueState::Undefined) {
        p << kWhiteStyle;
        close = kStyleEnd;
    }
    const bool styled = !close.isEmpty();
    // Clearing the end tag makes a second call do nothing. Call can thus end the colour early, and
    // the closing step at the end of WriteNode still serves every other node type.
    const auto closeStyle = [&](Pieces& pieces) {
        if (!close.isEmpty()) {
            pieces << close;
            pieces.InError(wasInError);
            close.clear();
        }
    };
    switch (node->type) {
    case Number:
    case DegreesNumber:
    case Infinity:
        p << Element("mn", ZCalcExpressionFormatter::Escape(NumberText(node)));
        break;
    case Reference: {
        const CalcSymbol* symbol = node->left.symbol;
        // A reference that has opened its own red or white style is written by name only, without
        // unit or run.
        if (symbol && !styled) {
            p << ColumnIdentifier(Utf8(symbol->name), symbol->quoted != 0, symbol, node->right.node);
        } else if (symbol) {
            p << PlainIdentifier(Utf8(symbol->name), symbol->quoted != 0);
        } else {
            // With no symbol the typed text is used, and it is shown in quotes unless it already
            // starts with a bracket or a quote.
            const QString name = Utf8(node->right.text);
            const bool quoted = !name.startsWith(QLatin1Char('[')) && !name.startsWith(QLatin1Char('"'));
            p << PlainIdentifier(name, quoted);
        }
        break;
    }
    case Add:
    case Subtract:
    case Greater:
    case Less:
    case NotEqual:
    case Equal:
    case GreaterEqual:
    case LessEqual: {
        const QString op = OperatorText(node->type);
        p << node->left.node << (op.isEmpty() ? QString() : Element("mo", op)) << node->right.node;
        break;
    }
    case Multiply:
    case ImplicitMultiply:
        p << node->left.node;
        if (NeedsOperator(node))
            p << Element("mo", OperatorText(Multiply));
        p << node->right.node;
        break;
    case Divide:
        // mfrac takes exactly two children, while an operand may write several elements, so each
        // gets an mrow.
        p << QStringLiteral("<mfrac><mrow>") << node->left.node << QStringLiteral("</mrow><mrow>")
          << node->right.node << QStringLiteral("</mrow></mfrac>");
        break;
    case AbsoluteValue:
        p << Element("mo", QStringLiteral("|")) << node->left.node << Element("mo", QStringLiteral("|"));
        break;
    case UnaryPlus:
    case UnaryMinus: {
        p << Element("mo", node->type == UnaryPlus ? QStringLiteral("+") : QStringLiteral("-"));
        const CalcNode* operand = node->left.node;
        // A sum as operand needs the added parentheses: without them, minus applied to a+b would
        // read as -a+b.
        if (!operand || IsAtom(operand->type) || IsProductOrPower(operand->type) ||
            operand->type == Parentheses)
            p << operand;
        else
            p << kParenFence << operand << kFenceEnd;
        break;
    }
    case Power:
    case SuperscriptPower: {
        const CalcNode* base = node->left.node;
        p << QStringLiteral("<msup><mrow>");
        // Without the added parentheses a product a*b raised to 2 would look as if only b were
        // squared.
        if (!base || IsAtom(base->type) || base->type == Parentheses)
            p << base;
        else
            p << kParenFence << base << kFenceEnd;
        p << QStringLiteral("</mrow><mrow>") << node->right.node << QStringLiteral("</mrow></msup>");
        break;
    }
    case BuiltinCall:
    case UserCall:
    case Transform:
        Call(p, node, closeStyle);
        break;
    case FunctionDefinition: {
        const CalcSymbol* function = node->left.symbol;
        p << QStringLiteral("{")
          << Element("mo", function ? ZCalcExpressionFormatter::Escape(Utf8(function->name)) : QString())
          << kParenFence;
        bool first = true;
        for (const CalcSymbolCell* cell = function ? function->dependencies : nullptr; cell;
             cell = cell->next) {
            if (!first)
                p << m_separator;
            first = false;
            if (cell->symbol)
                p << ColumnIdentifier(Utf8(cell->symbol->name), false, nullptr, nullptr);
        }
        p << kFenceEnd << QStringLiteral("}") << Element("mo", QStringLiteral("="));
        p.Body(node->right.node, true, 0);
        break;
    }
    case ArgumentList: {
        // An empty parameter writes nothing that could be coloured, so the separator beside it
        // turns red instead. Inside a part in error it is red already.
        const bool empty = (node->left.node && node->left.node->type == EmptyParameter) ||
                           (node->right.node && node->right.node->type == EmptyParameter);
        p << node->left.node;
        if (empty && !m_inError)
            p << kRedStyle << Element("mo", m_separator) << kStyleEnd;
        else
            p << Element("mo", m_separator);
        p << node->right.node;
        break;
    }
    case Assignment:
    case BadAssignment: {
        const CalcSymbol* target = node->left.symbol;
        p << PlainIdentifier(target ? Utf8(target->name) : QString(), target && target->quoted == 2)
          << Element("mo", QStringLiteral("=")) << node->right.node;
        break;
    }
    case Parentheses:
        p << kParenFence << node->left.node << kFenceEnd;
        break;
    case ExpressionString:
        ErrorText(p, node);
        break;
    case ModelRange:
        p << kBraceFence << node->left.node << QStringLiteral(";");
        // A range without a right node shows the sign for the real numbers in its place.
        if (node->right.node)
            p << node->right.node;
        else
            p << QString(QChar(0x211D));
        p << kFenceEnd;
        break;
    case ValueRange:
        p << node->left.node << QStringLiteral(" .. ") << node->right.node;
        break;
    case EmptyParameter:
    case UnresolvedColumn:
        break;
    default:
        qDebug().noquote() << QStringLiteral("bad %1").arg(node->type);
        break;
    }
    closeStyle(p);
    Push(p);
}

template <typename CloseStyle>
void ZCalcMathMLWriter::Call(Pieces& p, const CalcNode* node, CloseStyle& closeStyle)
{
    qint32 id = -1;
    const CalcNode* first = nullptr;
    const CalcNode* second = nullptr;
    if (node->type == Transform) {
        const ZCalcTransformCall* record = node->left.transform;
        id = record ? record->GetFunctionId() : -1;
        first = record ? record->GetDataArgument() : nullptr;
        second = record ? record->GetSecondArgument() : nullptr;
    } else if (node->type == BuiltinCall && node->left.symbol) {
        id = node->left.symbol->functionId;
    }
    // Transforms take their arguments from their record, other calls from the argument list. For
    // id 41 the list is read from its second argument on, so the first one is not drawn.
    if (node->type != Transform) {
        const int offset = id == 41 ? 1 : 0;
        first = CallArgument(node, offset);
        second = CallArgument(node, offset + 1);
    }
    // Dropping the id sends every call to the last branch, which writes the name and its arguments
    // in parentheses.
    if (m_callsPlain)
        id = -1;
    if (id == 25) {
        p << QStringLiteral("<msqrt>") << node->right.node << QStringLiteral("</msqrt>");
        closeStyle(p);
    } else if (id == 40) {
        // The style ends right after the integral sign, so an error in the call reddens the sign
        // but not its arguments. If either argument is missing, no sign is written at all.
        if (first && second) {
            p << QStringLiteral("<mo>&int;</mo>");
            closeStyle(p);
            p << first << QStringLiteral("<mi>d</mi>") << second;
        }
        closeStyle(p);
    } else if (id == 41) {
        // Unlike the integral, the fraction stays in the call's colour as a whole, because a style
        // opened outside it cannot end between its tags.
        if (first && second)
            p << QStringLiteral("<mfrac><mrow><mi>d</mi>") << first
              << QStringLiteral("</mrow><mrow><mi>d</mi>") << second << QStringLiteral("</mrow></mfrac>");
        closeStyle(p);
    } else {
        p << Element("mo", ZCalcExpressionFormatter::Escape(CallName(node)));
        // Ends the colour before the arguments, so an invalid call with valid arguments has only
        // its name in red.
        closeStyle(p);
        p << kParenFence << node->right.node << kFenceEnd;
    }
}

// An expression string split at its marked span: the text before and
// after it in the normal colour, the span itself in the node's colour.
void ZCalcMathMLWriter::ErrorText(Pieces& p, const CalcNode* node) const
{
    // Column and length count UTF-8 bytes, so the text is cut as bytes and each part is converted
    // afterwards. Null text counts as empty and writes nothing.
    const QByteArray text(node->left.text ? node->left.text : "");
    if (text.isEmpty())
        return;
    // Steps back over continuation bytes (binary 10xxxxxx) to the first byte of a character, so
    // that no cut falls inside one.
    const auto boundary = [&text](int at) {
        while (at > 0 && at < text.size() && (quint8(text.at(at)) & 0xC0) == 0x80)
            --at;
        return at;
    };
    int column = node->right.integer;
    int length = node->wsCount[3];
    // A position outside the text marks the last character: in "ab€", five bytes long, the step
    // back from byte 4 gives column 2 and length 3.
    if (column < 0 || column >= text.size()) {
        column = boundary(text.size() - 1);
        length = text.size() - column;
    }
    column = boundary(column);
    // At least one byte is marked, and the end then moves on to the next character start. For
    // "ab€" with column 2 and length 1 it goes from 3 to 5.
    int end = qMin(text.size(), column + qMax(length, 1));
    while (end < text.size() && (quint8(text.at(end)) & 0xC0) == 0x80)
        ++end;
    const auto normal = [this](const QByteArray& part) {
        const QString escaped = ZCalcExpressionFormatter::Escape(Utf8(part));
        return m_documentRoot ? escaped : kWhiteStyle + escaped + kStyleEnd;
    };
    const QByteArray before = text.left(column);
    const QByteArray after = text.mid(end);
    if (!before.isEmpty())
        p << normal(before);
    // Carries no style itself and so takes the one WriteNode opened for the node.
    p << ZCalcExpressionFormatter::Escape(Utf8(text.mid(column, end - column)));
    if (!after.isEmpty())
        p << normal(after);
}
