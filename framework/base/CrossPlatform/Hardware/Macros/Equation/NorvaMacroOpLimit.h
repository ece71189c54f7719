/*
 * Clamps the first child's value between the values of the other two.
 */
#pragma once

#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

// "limit(a, low, high)": a held within low and high.
class NorvaMacroOpLimit : public NorvaMacroOperation
{
public:
    NorvaMacroOpLimit() : NorvaMacroOperation(3) {}
    bool Evaluate(const MacroDecodeContext& context) override
    {
        if (!EvaluateChildren(3, context))
            return false;
        y = ChildY(0);
        if (y < ChildY(1))
            y = ChildY(1);
        // This test comes last, so high wins if the bounds cross: limit(5, 8, 3) gives 3.
        if (y > ChildY(2))
            y = ChildY(2);
        return true;
    }
};
