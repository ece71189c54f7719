#pragma once

// The postfix text of an expression tree for the diagnostics: operands
// first, each operator or call after them, separated by blanks.

#include "Calculator/Texts/ZCalcTreeWriter.h"

class ZCalcPostfixWriter final : public ZCalcTreeWriter
{
public:
    explicit ZCalcPostfixWriter(const ZCalcExpressionFormatter& owner);

private:
    void WriteNode(const CalcNode* node) override;
};
