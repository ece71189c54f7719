/*
 * Takes the square root of its child's value.
 */
#pragma once

#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

#include <cmath>

// "sqrt": y = sqrt(a).
class NorvaMacroOpSquareRoot : public NorvaMacroOperation
{
public:
    NorvaMacroOpSquareRoot() : NorvaMacroOperation(1) {}
    bool Evaluate(const MacroDecodeContext& context) override
    {
        if (!EvaluateChildren(1, context))
            return false;
        // A negative value gives NaN, and the node still answers true.
        y = std::sqrt(ChildY(0));
        return true;
    }
};
