#pragma once

// The display text of an expression tree as the user would type it, with the
// user's own blanks kept; in rich text with "&nbsp;" blanks, HTML colour
// spans and the parts in error in red.

#include "Calculator/Texts/ZCalcTreeWriter.h"

class ZCalcDisplayWriter final : public ZCalcTreeWriter
{
public:
    ZCalcDisplayWriter(const ZCalcExpressionFormatter& owner, bool rich);

private:
    void WriteNode(const CalcNode* node) override;
};
