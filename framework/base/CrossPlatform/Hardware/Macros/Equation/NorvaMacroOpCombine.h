#pragma once

#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

// "combine": the pair of the first argument (of up to four) that has a value;
// the arguments keep their own times.
class NorvaMacroOpCombine : public NorvaMacroOperation
{
public:
    NorvaMacroOpCombine() : NorvaMacroOperation(0) {}
    bool Evaluate(const MacroDecodeContext& context) override
    {
        for (int i = 0; i < GetChildCount(); ++i) {
            NorvaMacroOperation* child = GetChild(i);
            if (child->Evaluate(context)) {
                x = child->x;
                y = child->y;
                return true;
            }
        }
        return false;
    }
};
