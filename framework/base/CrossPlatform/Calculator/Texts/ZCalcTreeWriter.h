#pragma once

// Writes an expression tree out in one form over an explicit stack of pending
// pieces, so trees of any depth are written without deep recursion. Each form
// (ZCalcDisplayWriter, ZCalcPostfixWriter, ZCalcMathMLWriter) writes one node
// at a time by pushing its pieces: texts, child nodes, statement bodies and
// the in-error state of what follows. This base holds the stack and the texts
// the forms share: numbers, operators, references with their units and runs,
// blanks and direction marks. Made for one text by ZCalcExpressionFormatter,
// whose settings it reads; any thread, as long as nobody edits the tree.

#include <QString>

#include <vector>

struct CalcNode;
struct CalcSymbol;
class ZCalcExpressionFormatter;

class ZCalcTreeWriter
{
public:
    enum class Form
    {
        Display,
        Postfix,
        MathML
    };

    ZCalcTreeWriter(const ZCalcExpressionFormatter& owner, Form form, bool rich, bool documentRoot);
    virtual ~ZCalcTreeWriter() = default;
    ZCalcTreeWriter(const ZCalcTreeWriter&) = delete;
    ZCalcTreeWriter& operator=(const ZCalcTreeWriter&) = delete;

    // The whole tree in this writer's form.
    QString Write(const CalcNode* root);

protected:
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

    // Pushes the pieces of one node (never null).
    virtual void WriteNode(const CalcNode* node) = 0;

    void Push(Piece piece);
    void Push(Pieces& pieces);
    QString Esc(const QString& text) const;
    QString Blanks(int count) const;
    QString Ws(const CalcNode* node, int index) const;
    // Before operators and brackets.
    QString Mark() const;
    // Around assignment names and "=".
    QString DirectionMark() const;
    QString OperatorText(qint32 type) const;
    QString NumberText(const CalcNode* node) const;
    QString UnitText(const CalcSymbol& symbol, const CalcNode* unit) const;
    QString RunText(const CalcSymbol& symbol, const CalcNode* unit) const;
    QString ManagerText(int key) const;
    QString ReferenceText(const CalcNode* node) const;
    // The operand of a two-operand operator, in parentheses when it binds
    // more loosely than the operator.
    void Operand(Pieces& pieces, const CalcNode* parent, const CalcNode* operand) const;
    QString CallName(const CalcNode* node) const;
    // A statement (or a sequence of them) of a function body.
    void Body(const CalcNode* node, bool braces, int blanks);
    bool OmitsName() const;

    const ZCalcExpressionFormatter& m_owner;
    Form m_form;
    bool m_rich;
    bool m_documentRoot;
    bool m_rightToLeft = false;
    bool m_callsPlain = false;
    bool m_inError = false;
    QString m_separator;

private:
    QString m_out;
    std::vector<Piece> m_stack;
};
