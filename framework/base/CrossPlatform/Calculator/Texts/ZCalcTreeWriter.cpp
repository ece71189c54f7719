/*
 * Turns a tree into text by working off a last-in, first-out stack: a text piece goes to the
 * output, while a node or body is replaced by its own pieces, which come out before whatever was
 * already pending. The text helpers are const and only build strings, so a form may call them in
 * whatever order it needs. The owner is held by reference and read during writing as well as in
 * the constructor, so it must outlive the writer.
 */
#include "Calculator/Texts/ZCalcTreeWriter.h"

#include "Calculator/Evaluation/CalcNodeOperations.h"
#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Texts/ICalcTextEnvironment.h"
#include "Calculator/Texts/ZCalcExpressionFormatter.h"
#include "Calculator/Texts/CalcTextMarkup.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/ZCalcFunctionTable.h"
#include "Foundation/Numbers/NameUnitLabels.h"

using namespace CalcTextMarkup;

ZCalcTreeWriter::ZCalcTreeWriter(const ZCalcExpressionFormatter& owner, Form form, bool rich,
                                 bool documentRoot)
    : m_owner(owner), m_form(form), m_rich(rich), m_documentRoot(documentRoot)
{
    // Without an environment the text counts as left to right.
    m_rightToLeft = owner.m_environment && owner.m_environment->IsRightToLeft();
    m_separator = owner.m_options.usesDC ? QStringLiteral(";") : QStringLiteral(",");
    m_callsPlain = !CalcCheckResult::IsStatusAcceptable(owner.m_check.status);
}

QString ZCalcTreeWriter::Write(const CalcNode* root)
{
    // Only the output needs clearing: the loop below ends when the stack is empty.
    m_out.clear();
    Push({Piece::Node, root, QString()});
    while (!m_stack.empty()) {
        // The piece is moved out and popped before it is handled, because WriteNode and Body push
        // onto the same vector; a reference into it could dangle after a reallocation.
        const Piece piece = std::move(m_stack.back());
        m_stack.pop_back();
        switch (piece.kind) {
        case Piece::Text:
            m_out += piece.text;
            break;
        case Piece::Node:
            // A null root ends here and gives an empty text; null children are already dropped by
            // Pieces.
            if (piece.node == nullptr)
                break;
            WriteNode(piece.node);
            break;
        case Piece::Body:
            Body(piece.node, piece.braces, piece.blanks);
            break;
        case Piece::InError:
            // The state changes when this piece is reached, not when it is pushed, so it applies
            // to what is written after it. The blanks field carries the flag as 1 or 0.
            m_inError = piece.blanks != 0;
            break;
        }
    }
    return m_out;
}

void ZCalcTreeWriter::Push(Piece piece)
{
    m_stack.push_back(std::move(piece));
}

void ZCalcTreeWriter::Push(Pieces& pieces)
{
    // Last piece first, so that the first ends on top: a, +, b are pushed as b, +, a and written
    // as a+b. The pieces are moved out, so the caller's list is spent afterwards.
    for (auto it = pieces.m_pieces.rbegin(); it != pieces.m_pieces.rend(); ++it)
        m_stack.push_back(std::move(*it));
}

QString ZCalcTreeWriter::Esc(const QString& text) const
{
    return m_rich ? ZCalcExpressionFormatter::Escape(text) : text;
}

QString ZCalcTreeWriter::Blanks(int count) const
{
    // HTML folds runs of ordinary blanks into one, so rich text needs non-breaking ones to keep
    // the count. The result is finished markup and needs no escaping.
    return m_rich ? QStringLiteral("&nbsp;").repeated(count) : QString(count, QLatin1Char(' '));
}

QString ZCalcTreeWriter::Ws(const CalcNode* node, int index) const
{
    return Blanks(node->wsCount[index]);
}

// Before operators and brackets.
QString ZCalcTreeWriter::Mark() const
{
    // Left-to-right text gets no mark here, unlike in DirectionMark, which has one for either
    // direction.
    return m_owner.m_marks && m_rightToLeft ? kRightToLeftMark : QString();
}

// Around assignment names and "=".
QString ZCalcTreeWriter::DirectionMark() const
{
    if (!m_owner.m_marks)
        return QString();
    return m_rightToLeft ? kRightToLeftMark : kLeftToRightMark;
}

QString ZCalcTreeWriter::OperatorText(qint32 type) const
{
    const qint32 id = CalcNodeOperations::OperatorId(type);
    if (m_form == Form::MathML) {
        // The table's MathML entity goes first and is returned unescaped, being markup already; a
        // null or empty one falls through to the name.
        const char* entity = ZCalcFunctionTable::Find(id) ? ZCalcFunctionTable::Find(id)->mathml : "";
        if (entity && *entity)
            return QLatin1String(entity);
    }
    // The localised name is preferred, the function table's name is the fallback, and with neither
    // the text is empty.
    QByteArray name = m_owner.m_environment ? m_owner.m_environment->GetOperatorName(id) : QByteArray();
    if (name.isEmpty())
        name = ZCalcFunctionTable::Name(id) ? QByteArray(ZCalcFunctionTable::Name(id)) : QByteArray();
    const QString text = Utf8(name);
    // Postfix and plain display text go out raw; rich display and MathML are markup, where a bare
    // < would start a tag.
    return m_form == Form::Postfix || (m_form == Form::Display && !m_rich)
               ? text
               : ZCalcExpressionFormatter::Escape(text);
}

QString ZCalcTreeWriter::NumberText(const CalcNode* node) const
{
    // A stored text wins over the value, so the number keeps its own spelling and digits.
    if (node->right.text)
        return Utf8(node->right.text);
    if (node->type == Infinity) {
        // A sign of 0 writes infinity without any sign.
        const QString sign = node->left.sign < 0 ? QStringLiteral("-")
                                                 : (node->left.sign > 0 ? QStringLiteral("+") : QString());
        return sign + QChar(0x221E);
    }
    // Four significant digits: 3.14159 becomes 3.142 and 123456 becomes 1.235e+05.
    QString text = QString::number(node->left.number, 'g', 4);
    if (node->type == DegreesNumber)
        text += QChar(0xB0);
    return text;
}

QString ZCalcTreeWriter::UnitText(const CalcSymbol& symbol, const CalcNode* unit) const
{
    if (!unit || unit->type != UnitSelector || unit->left.integer == -1 || !m_owner.m_environment)
        return QString();
    return m_owner.m_environment->GetUnitText(symbol, unit->left.integer);
}

QString ZCalcTreeWriter::RunText(const CalcSymbol& symbol, const CalcNode* unit) const
{
    if (!unit || unit->type != UnitSelector || !m_owner.m_environment)
        return QString();
    // The run hangs below the unit selector as its right child, so a reference without a unit
    // selector has no run text. A unit code of -1 does not matter here: the run is still looked
    // up.
    const CalcNode* group = unit->right.node;
    if (!group || group->type != DataGroupSelector)
        return QString();
    return m_owner.m_environment->GetRunText(symbol, group->left.integer, group->right.integer);
}

QString ZCalcTreeWriter::ManagerText(int key) const
{
    return m_owner.m_environment ? m_owner.m_environment->GetManagerText(key) : QString();
}

QString ZCalcTreeWriter::ReferenceText(const CalcNode* node) const
{
    const CalcSymbol* symbol = node->left.symbol;
    // Without a symbol only the node's own text is left to show; in rich text a bracketed name
    // gets the red span inside its brackets.
    if (symbol == nullptr) {
        const QString name = Utf8(node->right.text);
        if (m_rich && IsBracketed(name))
            return QLatin1Char('[') + kRedSpan +
                   ZCalcExpressionFormatter::Escape(name.mid(1, name.size() - 2)) + kSpanEnd +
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
        // A measurement column without a run name takes the manager's text 1 instead, in rich text
        // or when run names are asked for.
        if ((m_owner.m_addRunName || m_rich) && runText.isEmpty() && column)
            runText = ManagerText(1);
        // The label replaces the bare name only if there is something to add. m_omitUnit
        // suppresses a unit standing alone; once there is a run text, the unit is written with it.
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
    // Reached only when no label was built above, so a unit or run label takes precedence over the
    // EUID.
    if (m_owner.m_byEuid && symbol->dataSourceName)
        return QLatin1Char('[') + QChar(0x1A) + symbol->euid.toString() + QChar(0x1A) + QLatin1Char(']');
    if (!hasUnit && symbol->quoted != 0)
        return QLatin1Char('"') + DirectionMark() + Esc(name) + DirectionMark() + QLatin1Char('"');
    if (m_rich && IsBracketed(name)) {
        QString inner = ZCalcExpressionFormatter::Escape(name.mid(1, name.size() - 2));
        // With a unit selector the run text was already settled above; only a column without one
        // gets the manager's text here.
        const QString run = column && !hasUnit ? ManagerText(1) : QString();
        if (!run.isEmpty())
            inner += QStringLiteral(", ") + ZCalcExpressionFormatter::Escape(run);
        return QLatin1Char('[') + kBlackSpan + inner + kSpanEnd + QLatin1Char(']');
    }
    return Esc(name);
}

// The operand of a two-operand operator, in parentheses when it binds
// more loosely than the operator.
void ZCalcTreeWriter::Operand(Pieces& pieces, const CalcNode* parent, const CalcNode* operand) const
{
    // A null operand adds no piece and must not reach the precedence test, which reads its type.
    if (operand && CalcNodePrecedence(operand->type) < CalcNodePrecedence(parent->type))
        pieces << QStringLiteral("(") << operand << QStringLiteral(")");
    else
        pieces << operand;
}

QString ZCalcTreeWriter::CallName(const CalcNode* node) const
{
    // The node type tells which member of left names the callee: the transform for Transform
    // nodes, the symbol for the others.
    if (node->type == Transform)
        return node->left.transform ? Utf8(node->left.transform->GetFunctionName()) : QString();
    return node->left.symbol ? Utf8(node->left.symbol->name) : QString();
}
// Writes a Sequence as its left statement followed by the rest on the right. With braces and
// outside the display form, a sequence of a and (b, c) comes out as {a;b;c;} for plain statements.
void ZCalcTreeWriter::Body(const CalcNode* node, bool braces, int blanks)
{
    Pieces p;
    const bool display = m_form == Form::Display;
    if (node->type == Sequence) {
        if (braces)
            p << (display ? Ws(node, 0) : QString()) << QStringLiteral("{");
        p << node->left.node << (display ? Ws(node, 1) : QString()) << QStringLiteral(";");
        // The rest is queued without braces, so only the outermost call writes them, and as a
        // piece rather than a direct call, so a long body does not deepen the call stack.
        p.Body(node->right.node, false, 0);
        if (braces)
            p << (display ? Ws(node, 2) : QString()) << QStringLiteral("}");
    } else {
        p << node;
        // A branch standing as the whole body or as its last statement gets no semicolon here.
        if (node->type != BranchIfThen && node->type != BranchIfThenElse)
            p << (display ? Blanks(blanks) : QString()) << QStringLiteral(";");
    }
    Push(p);
}

bool ZCalcTreeWriter::OmitsName() const
{
    return m_owner.m_omitName;
}
