#include "Calculator/Texts/ZCalcExpressionFormatter.h"

#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Texts/ICalcTextEnvironment.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/ZCalcFunctionTable.h"
#include "Foundation/Numbers/NameUnitLabels.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace CalcNodeType;

const QString kRedSpan = QStringLiteral("<span style=\"color:#ff0000;\">");
const QString kBlackSpan = QStringLiteral("<span style=\"color:#000000;\">");
const QString kSpanEnd = QStringLiteral("</span>");
const QString kRedStyle = QStringLiteral("<mstyle color=\"red\">");
const QString kWhiteStyle = QStringLiteral("<mstyle color=\"white\">");
const QString kStyleEnd = QStringLiteral("</mstyle>");
const QString kWhiteIdentifier = QStringLiteral("<mi color=\"white\">");
const QString kParenFence = QStringLiteral("<mfenced open=\"(\" close=\")\" separators=\"\">");
const QString kBracketFence = QStringLiteral("<mfenced open=\"[\" close=\"]\" separators=\"\">");
const QString kBraceFence = QStringLiteral("<mfenced open=\"{\" close=\"}\" separators=\"\">");
const QString kFenceEnd = QStringLiteral("</mfenced>");
const QString kRightToLeftMark = QString(QChar(0x200F));
const QString kLeftToRightMark = QString(QChar(0x200E));
const QString kNamespacedMath =
    QStringLiteral("<math xmlns:mml=\"http://www.w3.org/1998/Math/MathML\" "
                   "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\">");

QString Element(const char* tag, const QString& content)
{
    return QLatin1Char('<') + QLatin1String(tag) + QLatin1Char('>') + content + QLatin1String("</") +
           QLatin1String(tag) + QLatin1Char('>');
}

QString Utf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QString Utf8(const QByteArray& text)
{
    return QString::fromUtf8(text);
}

bool IsAtom(qint32 type)
{
    return IsOperandLeafType(type);
}

bool IsProductOrPower(qint32 type)
{
    return type == Multiply || type == Divide || type == ImplicitMultiply || type == Power ||
           type == SuperscriptPower;
}

// The function id of an operator node, -1 for other nodes.
qint32 OperatorId(qint32 type)
{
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
    case Less:
        return 4;
    case Greater:
        return 5;
    case LessEqual:
        return 6;
    case GreaterEqual:
        return 7;
    case Equal:
        return 8;
    case NotEqual:
        return 9;
    default:
        return -1;
    }
}

// Whether the two factors of a product need the operator between them.
bool NeedsOperator(const CalcNode* node)
{
    const CalcNode* left = node->left.node;
    const CalcNode* right = node->right.node;
    if (left == nullptr || right == nullptr)
        return true;
    if (left->type == Divide && CalcNodePrecedence(right->type) > CalcNodePrecedence(Multiply))
        return false;
    if (IsConstantLiteralType(left->type)) {
        if (right->type == Reference)
            return false;
        if (IsProductOrPower(right->type) && right->left.node && right->left.node->type == Reference)
            return false;
    }
    return true;
}

// Argument i (from 0) of a call's argument chain; null when it has fewer.
const CalcNode* CallArgument(const CalcNode* call, int i)
{
    const CalcNode* list = call->right.node;
    for (int k = 0; k < i && list; ++k)
        list = list->type == ArgumentList ? list->right.node : nullptr;
    if (list && list->type == ArgumentList)
        return list->left.node;
    return list;
}

bool IsSubscriptDigit(QChar c)
{
    return c.unicode() >= 0x2080 && c.unicode() <= 0x2089;
}

bool IsBracketed(const QString& name)
{
    return name.size() >= 2 && name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']'));
}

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
        if (u == n && s == n) {
            out += Identifier(name.mid(at));
            break;
        }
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
    for (auto it = closers.rbegin(); it != closers.rend(); ++it)
        out += QLatin1String(*it);
    return out;
}

} // namespace

// The writers of the three forms over an explicit stack of pending pieces.
class ZCalcExpressionFormatter::Writer
{
public:
    enum class Form
    {
        Display,
        Postfix,
        MathML
    };

    Writer(const ZCalcExpressionFormatter& owner, Form form, bool rich, bool documentRoot)
        : m_owner(owner), m_form(form), m_rich(rich), m_documentRoot(documentRoot)
    {
        m_rightToLeft = owner.m_environment && owner.m_environment->IsRightToLeft();
        m_separator = owner.m_options.usesDC ? QStringLiteral(";") : QStringLiteral(",");
        m_callsPlain = !CalcCheckResult::IsStatusAcceptable(owner.m_check.status);
    }

    QString Write(const CalcNode* root)
    {
        m_out.clear();
        Push({Piece::Node, root, QString()});
        while (!m_stack.empty()) {
            const Piece piece = std::move(m_stack.back());
            m_stack.pop_back();
            switch (piece.kind) {
            case Piece::Text:
                m_out += piece.text;
                break;
            case Piece::Node:
                if (piece.node == nullptr)
                    break;
                if (m_form == Form::Display)
                    Display(piece.node);
                else if (m_form == Form::Postfix)
                    Postfix(piece.node);
                else
                    MathML(piece.node);
                break;
            case Piece::Body:
                Body(piece.node, piece.braces, piece.blanks);
                break;
            case Piece::InError:
                m_inError = piece.blanks != 0;
                break;
            }
        }
        return m_out;
    }

private:
    struct Piece
    {
        enum Kind
        {
            Text,
            Node,
            Body,
            InError
        } kind;
        const CalcNode* node = nullptr;
        QString text;
        bool braces = false;
        int blanks = 0;
    };
    // The pieces of one node, in writing order; pushed reversed on the stack.
    class Pieces
    {
    public:
        Pieces& operator<<(const QString& text)
        {
            if (!text.isEmpty())
                m_pieces.push_back({Piece::Text, nullptr, text});
            return *this;
        }
        Pieces& operator<<(const CalcNode* node)
        {
            if (node)
                m_pieces.push_back({Piece::Node, node, QString()});
            return *this;
        }
        Pieces& Body(const CalcNode* node, bool braces, int blanks)
        {
            if (node)
                m_pieces.push_back({Piece::Body, node, QString(), braces, blanks});
            return *this;
        }
        Pieces& InError(bool value)
        {
            m_pieces.push_back({Piece::InError, nullptr, QString(), false, value ? 1 : 0});
            return *this;
        }
        std::vector<Piece> m_pieces;
    };

    void Push(Piece piece) { m_stack.push_back(std::move(piece)); }
    void Push(Pieces& pieces)
    {
        for (auto it = pieces.m_pieces.rbegin(); it != pieces.m_pieces.rend(); ++it)
            m_stack.push_back(std::move(*it));
    }

    QString Esc(const QString& text) const { return m_rich ? Escape(text) : text; }
    QString Blanks(int count) const
    {
        return m_rich ? QStringLiteral("&nbsp;").repeated(count) : QString(count, QLatin1Char(' '));
    }
    QString Ws(const CalcNode* node, int index) const { return Blanks(node->wsCount[index]); }
    // Before operators and brackets.
    QString Mark() const { return m_owner.m_marks && m_rightToLeft ? kRightToLeftMark : QString(); }
    // Around assignment names and "=".
    QString DirectionMark() const
    {
        if (!m_owner.m_marks)
            return QString();
        return m_rightToLeft ? kRightToLeftMark : kLeftToRightMark;
    }

    QString OperatorText(qint32 type) const
    {
        const qint32 id = OperatorId(type);
        if (m_form == Form::MathML) {
            const char* entity = ZCalcFunctionTable::Find(id) ? ZCalcFunctionTable::Find(id)->mathml : "";
            if (entity && *entity)
                return QLatin1String(entity);
        }
        QByteArray name = m_owner.m_environment ? m_owner.m_environment->GetOperatorName(id) : QByteArray();
        if (name.isEmpty())
            name = ZCalcFunctionTable::Name(id) ? QByteArray(ZCalcFunctionTable::Name(id)) : QByteArray();
        const QString text = Utf8(name);
        return m_form == Form::Postfix || (m_form == Form::Display && !m_rich) ? text : Escape(text);
    }

    QString NumberText(const CalcNode* node) const
    {
        if (node->right.text)
            return Utf8(node->right.text);
        if (node->type == Infinity) {
            const QString sign = node->left.sign < 0
                                     ? QStringLiteral("-")
                                     : (node->left.sign > 0 ? QStringLiteral("+") : QString());
            return sign + QChar(0x221E);
        }
        QString text = QString::number(node->left.number, 'g', 4);
        if (node->type == DegreesNumber)
            text += QChar(0xB0);
        return text;
    }

    QString UnitText(const CalcSymbol& symbol, const CalcNode* unit) const
    {
        if (!unit || unit->type != UnitSelector || unit->left.integer == -1 || !m_owner.m_environment)
            return QString();
        return m_owner.m_environment->GetUnitText(symbol, unit->left.integer);
    }
    QString RunText(const CalcSymbol& symbol, const CalcNode* unit) const
    {
        if (!unit || unit->type != UnitSelector || !m_owner.m_environment)
            return QString();
        const CalcNode* group = unit->right.node;
        if (!group || group->type != DataGroupSelector)
            return QString();
        return m_owner.m_environment->GetRunText(symbol, group->left.integer, group->right.integer);
    }
    QString ManagerText(int key) const
    {
        return m_owner.m_environment ? m_owner.m_environment->GetManagerText(key) : QString();
    }

    // --- Display text --------------------------------------------------------

    QString ReferenceText(const CalcNode* node) const
    {
        const CalcSymbol* symbol = node->left.symbol;
        if (symbol == nullptr) {
            const QString name = Utf8(node->right.text);
            if (m_rich && IsBracketed(name))
                return QLatin1Char('[') + kRedSpan + Escape(name.mid(1, name.size() - 2)) + kSpanEnd +
                       QLatin1Char(']');
            return Esc(name);
        }
        const QString name = Utf8(symbol->name);
        const CalcNode* unit = node->right.node;
        const bool hasUnit = unit && unit->type == UnitSelector;
        const bool column = CalcSymbolKind::IsMeasurement(symbol->kind);
        if (hasUnit) {
            const QString unitText = UnitText(*symbol, unit);
            QString runText = RunText(*symbol, unit);
            if ((m_owner.m_addRunName || m_rich) && runText.isEmpty() && column)
                runText = ManagerText(1);
            if (((!unitText.isEmpty() && !m_owner.m_omitUnit) || !runText.isEmpty()) && IsBracketed(name)) {
                QString label = JoinNameAndUnit(name.mid(1, name.size() - 2), unitText, false);
                if (!runText.isEmpty())
                    label += QStringLiteral(", ") + runText;
                label = Esc(label);
                if (m_rich)
                    label = kBlackSpan + label + kSpanEnd;
                return QLatin1Char('[') + label + DirectionMark() + QLatin1Char(']');
            }
        }
        if (m_owner.m_byEuid && symbol->dataSourceName)
            return QLatin1Char('[') + QChar(0x1A) + symbol->euid.toString() + QChar(0x1A) + QLatin1Char(']');
        if (!hasUnit && symbol->quoted != 0)
            return QLatin1Char('"') + DirectionMark() + Esc(name) + DirectionMark() + QLatin1Char('"');
        if (m_rich && IsBracketed(name)) {
            QString inner = Escape(name.mid(1, name.size() - 2));
            const QString run = column && !hasUnit ? ManagerText(1) : QString();
            if (!run.isEmpty())
                inner += QStringLiteral(", ") + Escape(run);
            return QLatin1Char('[') + kBlackSpan + inner + kSpanEnd + QLatin1Char(']');
        }
        return Esc(name);
    }

    // The operand of a two-operand operator, in parentheses when it binds
    // more loosely than the operator.
    void Operand(Pieces& pieces, const CalcNode* parent, const CalcNode* operand) const
    {
        if (operand && CalcNodePrecedence(operand->type) < CalcNodePrecedence(parent->type))
            pieces << QStringLiteral("(") << operand << QStringLiteral(")");
        else
            pieces << operand;
    }

    QString CallName(const CalcNode* node) const
    {
        if (node->type == Transform)
            return node->left.transform ? Utf8(node->left.transform->GetFunctionName()) : QString();
        return node->left.symbol ? Utf8(node->left.symbol->name) : QString();
    }

    void Display(const CalcNode* node)
    {
        Pieces p;
        const bool red = m_rich && node->valueState == CalcValueState::Invalid;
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
                if (!ToSuperscript(NumberText(exponent), digits))
                    digits = OperatorText(Power) + Esc(NumberText(exponent));
                p << Ws(exponent, 0) << digits;
            }
            break;
        }
        case BuiltinCall:
        case UserCall:
        case Transform: {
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
            if (!m_owner.m_omitName) {
                const CalcSymbol* target = node->left.symbol;
                QString name = target ? Esc(Utf8(target->name)) : QString();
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
        if (red && !call)
            p << kSpanEnd;
        Push(p);
    }

    // Bodies of definitions and branches: a sequence of statements, the
    // others each closed by ";" (a branch closes itself).
    void Body(const CalcNode* node, bool braces, int blanks)
    {
        Pieces p;
        const bool display = m_form == Form::Display;
        if (node->type == Sequence) {
            if (braces)
                p << (display ? Ws(node, 0) : QString()) << QStringLiteral("{");
            p << node->left.node << (display ? Ws(node, 1) : QString()) << QStringLiteral(";");
            p.Body(node->right.node, false, 0);
            if (braces)
                p << (display ? Ws(node, 2) : QString()) << QStringLiteral("}");
        } else {
            p << node;
            if (node->type != BranchIfThen && node->type != BranchIfThenElse)
                p << (display ? Blanks(blanks) : QString()) << QStringLiteral(";");
        }
        Push(p);
    }

    // --- Postfix text --------------------------------------------------------

    void Postfix(const CalcNode* node)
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
            p << node->left.node << node->right.node << m_separator + QLatin1Char(' ');
            break;
        case AbsoluteValue:
        case UnaryPlus:
        case UnaryMinus:
        case Parentheses:
            p << node->left.node;
            break;
        case BuiltinCall:
        case UserCall:
        case Transform:
            p << node->right.node << CallName(node) + QLatin1Char(' ');
            break;
        case Assignment:
        case BadAssignment:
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

    // --- MathML --------------------------------------------------------------

    QString DataColumnStart() const
    {
        return !m_inError && !m_documentRoot ? kWhiteIdentifier : QStringLiteral("<mi>");
    }

    QString PlainIdentifier(QString name, bool quoted) const
    {
        if (quoted)
            return QLatin1String("<mi>\"") + Escape(name) + QLatin1String("\"</mi>");
        if (name.startsWith(QLatin1Char('"')))
            return Identifier(name.mid(1, name.size() - 2));
        name = NormaliseUnderscores(name);
        return SubscriptedName(name);
    }

    QString ColumnIdentifier(QString name, bool quoted, const CalcSymbol* symbol, const CalcNode* unit) const
    {
        const QString start = DataColumnStart();
        if (quoted)
            return start + QLatin1Char('"') + Escape(name) + QLatin1Char('"') + QLatin1String("</mi>");
        QString suffix;
        if (symbol) {
            const QString unitText = UnitText(*symbol, unit);
            const QString runText = RunText(*symbol, unit);
            if (!unitText.isEmpty())
                suffix += QLatin1Char('(') + Escape(unitText) + QLatin1Char(')');
            if (!runText.isEmpty())
                suffix += QStringLiteral(", ") + Escape(runText);
        }
        bool subscripted = false;
        if (name.startsWith(QLatin1Char('"'))) {
            name = name.mid(1, name.size() - 2);
        } else {
            const bool bracketed = IsBracketed(name);
            QString inner = bracketed ? name.mid(1, name.size() - 2) : name;
            inner = NormaliseUnderscores(inner);
            subscripted =
                inner.contains(QLatin1Char('_')) ||
                std::any_of(inner.begin(), inner.end(), [](QChar c) { return IsSubscriptDigit(c); });
            name = bracketed ? QLatin1Char('[') + inner + QLatin1Char(']') : inner;
        }
        const bool bracketed = IsBracketed(name);
        const QString inner = bracketed ? name.mid(1, name.size() - 2) : name;
        QString body;
        if (subscripted) {
            const QString style = !m_inError && !m_documentRoot ? kWhiteStyle : QStringLiteral("<mstyle>");
            body = style + SubscriptedName(inner) + suffix + kStyleEnd;
        } else {
            body = start + Escape(inner) + suffix + QLatin1String("</mi>");
        }
        return bracketed ? kBracketFence + body + kFenceEnd : body;
    }

    void MathML(const CalcNode* node)
    {
        Pieces p;
        QString close;
        const bool wasInError = m_inError;
        if (node->valueState == CalcValueState::Invalid) {
            p << kRedStyle;
            close = kStyleEnd;
            m_inError = true;
        } else if (!m_inError && !m_documentRoot && node->valueState == CalcValueState::Undefined) {
            p << kWhiteStyle;
            close = kStyleEnd;
        }
        const bool styled = !close.isEmpty();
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
            p << Element("mn", Escape(NumberText(node)));
            break;
        case Reference: {
            const CalcSymbol* symbol = node->left.symbol;
            if (symbol && !styled) {
                p << ColumnIdentifier(Utf8(symbol->name), symbol->quoted != 0, symbol, node->right.node);
            } else if (symbol) {
                p << PlainIdentifier(Utf8(symbol->name), symbol->quoted != 0);
            } else {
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
            p << QStringLiteral("{") << Element("mo", function ? Escape(Utf8(function->name)) : QString())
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

    template <typename CloseStyle> void Call(Pieces& p, const CalcNode* node, CloseStyle& closeStyle)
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
        if (node->type != Transform) {
            const int offset = id == 41 ? 1 : 0;
            first = CallArgument(node, offset);
            second = CallArgument(node, offset + 1);
        }
        if (m_callsPlain)
            id = -1;
        if (id == 25) {
            p << QStringLiteral("<msqrt>") << node->right.node << QStringLiteral("</msqrt>");
            closeStyle(p);
        } else if (id == 40) {
            if (first && second) {
                p << QStringLiteral("<mo>&int;</mo>");
                closeStyle(p);
                p << first << QStringLiteral("<mi>d</mi>") << second;
            }
            closeStyle(p);
        } else if (id == 41) {
            if (first && second)
                p << QStringLiteral("<mfrac><mrow><mi>d</mi>") << first
                  << QStringLiteral("</mrow><mrow><mi>d</mi>") << second << QStringLiteral("</mrow></mfrac>");
            closeStyle(p);
        } else {
            p << Element("mo", Escape(CallName(node)));
            closeStyle(p);
            p << kParenFence << node->right.node << kFenceEnd;
        }
    }

    // An expression string split at its marked span: the text before and
    // after it in the normal colour, the span itself in the node's colour.
    void ErrorText(Pieces& p, const CalcNode* node) const
    {
        const QByteArray text(node->left.text ? node->left.text : "");
        if (text.isEmpty())
            return;
        const auto boundary = [&text](int at) {
            while (at > 0 && at < text.size() && (quint8(text.at(at)) & 0xC0) == 0x80)
                --at;
            return at;
        };
        int column = node->right.integer;
        int length = node->wsCount[3];
        if (column < 0 || column >= text.size()) {
            column = boundary(text.size() - 1);
            length = text.size() - column;
        }
        column = boundary(column);
        int end = qMin(text.size(), column + qMax(length, 1));
        while (end < text.size() && (quint8(text.at(end)) & 0xC0) == 0x80)
            ++end;
        const auto normal = [this](const QByteArray& part) {
            const QString escaped = Escape(Utf8(part));
            return m_documentRoot ? escaped : kWhiteStyle + escaped + kStyleEnd;
        };
        const QByteArray before = text.left(column);
        const QByteArray after = text.mid(end);
        if (!before.isEmpty())
            p << normal(before);
        p << Escape(Utf8(text.mid(column, end - column)));
        if (!after.isEmpty())
            p << normal(after);
    }

    const ZCalcExpressionFormatter& m_owner;
    Form m_form;
    bool m_rich;
    bool m_documentRoot;
    bool m_rightToLeft = false;
    bool m_callsPlain = false;
    bool m_inError = false;
    QString m_separator;
    QString m_out;
    std::vector<Piece> m_stack;
};

ZCalcExpressionFormatter::ZCalcExpressionFormatter(const CalcExpressionOptions& options, const CalcNode* root,
                                                   const CalcCheckResult& check, const QUuid& resultEuid,
                                                   bool rich, bool omitName, bool addRunName, bool byEuid,
                                                   bool omitUnit, ICalcTextEnvironment* environment)
    : m_options(options), m_root(root), m_check(check), m_resultEuid(resultEuid), m_rich(rich),
      m_omitName(omitName), m_addRunName(addRunName), m_byEuid(byEuid), m_omitUnit(omitUnit),
      m_environment(environment)
{
}

void ZCalcExpressionFormatter::GetDisplayText(QString& out) const
{
    out.clear();
    if (m_root == nullptr)
        return;
    if (m_rich && m_root->type == ExpressionString) {
        out = kRedSpan + Escape(Utf8(m_root->left.text)) + kSpanEnd;
        return;
    }
    Writer writer(*this, Writer::Form::Display, m_rich, false);
    out = writer.Write(m_root);
    if (m_rich)
        out = kBlackSpan + out + kSpanEnd;
}

void ZCalcExpressionFormatter::GetPostfixText(QString& out) const
{
    out.clear();
    if (m_root == nullptr)
        return;
    Writer writer(*this, Writer::Form::Postfix, false, false);
    out = writer.Write(m_root);
}

void ZCalcExpressionFormatter::GetMathML(QString& out, const QUuid& euid, bool tableRow, bool withValue,
                                         bool documentRoot, const QString& valueWidth) const
{
    out.clear();
    if (m_root == nullptr)
        return;
    const QString open =
        tableRow ? QStringLiteral("<mtr><mtd columnalign='left'>") : QStringLiteral("<math>");
    const QString close = tableRow ? QStringLiteral("</mtd></mtr>") : QStringLiteral("</math>");
    if (documentRoot) {
        // A table row holds the namespaced math element whole, so the tags pair.
        if (tableRow)
            out += open;
        out += kNamespacedMath;
    } else {
        out += open + kWhiteStyle;
    }
    Writer writer(*this, Writer::Form::MathML, false, documentRoot);
    out += writer.Write(m_root);
    if (withValue && m_check.status == CalcStatus::Valid &&
        (m_check.resultKind == 1 || m_check.resultKind == 4) && CalcNodeHasRight(m_root) &&
        m_root->right.node && !IsNumberType(m_root->right.node->type)) {
        const double value = m_check.value;
        QString text;
        if (std::isnan(value)) {
            text = m_environment ? m_environment->GetManagerText(0) : QString();
        } else if (std::isinf(value)) {
            text = (value < 0 ? QStringLiteral("-") : QString()) + QChar(0x221E);
        } else {
            const QUuid source = euid.isNull() ? m_resultEuid : euid;
            if (!m_environment || !m_environment->FormatResult(source, value, text))
                text = QString::number(value, 'g', 6);
            if (m_options.usesDC)
                text.replace(QLatin1Char('.'), QLatin1Char(','));
        }
        out +=
            QStringLiteral("<mpadded width=\"") + Escape(valueWidth) + QStringLiteral("\"/>=") + Escape(text);
    }
    if (documentRoot) {
        out += QStringLiteral("</math>");
        if (tableRow)
            out += close;
    } else {
        out += kStyleEnd + close;
    }
}

bool ZCalcExpressionFormatter::ToSuperscript(const QString& text, QString& out)
{
    static const ushort digits[10] = {0x2070, 0xB9,   0xB2,   0xB3,   0x2074,
                                      0x2075, 0x2076, 0x2077, 0x2078, 0x2079};
    out.clear();
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += QChar(digits[c.unicode() - '0']);
        else if (i == 0 && c == QLatin1Char('-'))
            out += QChar(0x207B);
        else
            return false;
    }
    return true;
}

QString ZCalcExpressionFormatter::Escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\t':
        case '\n':
        case '\r':
            out += c;
            break;
        default:
            // XML holds no other control character, nor U+FFFE and U+FFFF,
            // not even as a reference.
            if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
                out += QChar(QChar::ReplacementCharacter);
            else
                out += c;
        }
    }
    return out;
}
