/*
 * Computes the remainder of its first child's value divided by the second's.
 */
#pragma once

#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

#include <cmath>

// "%": y = std::fmod(a, b), stamped with the last time-carrying operand.
class NorvaMacroOpMod : public NorvaMacroOperation
{
public:
    NorvaMacroOpMod() : NorvaMacroOperation(2) {}
    bool Evaluate(const MacroDecodeContext& context) override
    {
        if (!EvaluateChildren(2, context))
            return false;
        const double a = ChildY(0);
        const double b = ChildY(1);
        // The result takes the sign of a: fmod(-7, 3) is -1. A zero b gives NaN.
        y = std::fmod(a, b);
        return true;
    }
};
