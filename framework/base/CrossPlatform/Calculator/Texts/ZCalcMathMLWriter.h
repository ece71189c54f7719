#pragma once

// The MathML of an expression tree for the formula renderer: fractions,
// powers, roots, integrals and derivatives as their elements, names with
// underscores or subscript digits as nested subscripts, parts in error in
// red and undefined parts in white (unless the MathML is a document's own).

#include "Calculator/Texts/ZCalcTreeWriter.h"

class ZCalcMathMLWriter final : public ZCalcTreeWriter
{
public:
    ZCalcMathMLWriter(const ZCalcExpressionFormatter& owner, bool documentRoot);

private:
    QString DataColumnStart() const;
    QString PlainIdentifier(QString name, bool quoted) const;
    QString ColumnIdentifier(QString name, bool quoted, const CalcSymbol* symbol, const CalcNode* unit) const;
    void WriteNode(const CalcNode* node) override;
    template <typename CloseStyle> void Call(Pieces& p, const CalcNode* node, CloseStyle& closeStyle);
    // An expression string split at its marked span: the text before and
    // after it in the normal colour, the span itself in the node's colour.
    void ErrorText(Pieces& p, const CalcNode* node) const;
};
