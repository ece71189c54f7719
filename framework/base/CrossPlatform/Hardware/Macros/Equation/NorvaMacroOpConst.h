/*
 * Yields one fixed number as a leaf of the equation tree.
 */
#pragma once

#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

// A number of the equation; it carries no time.
class NorvaMacroOpConst : public NorvaMacroOperation
{
public:
    explicit NorvaMacroOpConst(double value) : NorvaMacroOperation(0), m_value(value)
    {
        // EvaluateChildren skips x of such a node, so the 0.0 set in Evaluate cannot replace a
        // pair's time.
        m_carriesTime = false;
    }
    bool Evaluate(const MacroDecodeContext&) override
    {
        x = 0.0;
        y = m_value;
        return true;
    }
    double GetValue() const { return m_value; }

private:
    double m_value = 0.0;
};
