#pragma once

// What turns a line's tree into its display text, rich text and MathML. The
// scoped expressions cache what it writes; the formatter is installed once for
// the process (ZCalcScopedExpression::SetFormatter) and only reads the tree.
// Flags are those of the line's GetText (0x1 rich, 0x2/0x4/0x8/0x10/0x20 the
// writer's options) and GetMathML (0x1000 table row, 0x2000 with value, 0x4000
// document root). GUI thread.

#include <QString>

class ZCalcExpression;

class ICalcExpressionFormatter
{
public:
    virtual ~ICalcExpressionFormatter() = default;
    virtual QString FormatText(const ZCalcExpression& expression, int flags) = 0;
    virtual QString FormatMathML(const ZCalcExpression& expression, int flags) = 0;
};
