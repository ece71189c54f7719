/*
 * Raises its first child's value to the power of the second's.
 */
#pragma once

#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

#include <cmath>

// "^": y = std::pow(a, b), stamped with the last time-carrying operand.
class NorvaMacroOpPower : public NorvaMacroOperation
{
public:
    NorvaMacroOpPower() : NorvaMacroOperation(2) {}
    bool Evaluate(const MacroDecodeContext& context) override
    {
        if (!EvaluateChildren(2, context))
            return false;
        const double a = ChildY(0);
        const double b = ChildY(1);
        // A negative a with a fractional b gives NaN, and the node still answers true.
        y = std::pow(a, b);
        return true;
    }
};
