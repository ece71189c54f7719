#pragma once

#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

// "deriv": the slope between the child's last two pairs, stamped halfway
// between their times; nothing on the first pair of a run.
class NorvaMacroOpDerivative : public NorvaMacroOperation
{
public:
    NorvaMacroOpDerivative() : NorvaMacroOperation(1) {}
    void Reset() override { m_hasPrevious = false; }
    bool IsOnSampleGrid() const override { return false; }
    bool Evaluate(const MacroDecodeContext& context) override
    {
        if (!EvaluateChildren(1, context))
            return false;
        const double childX = x;
        const double a = ChildY(0);
        const bool had = m_hasPrevious;
        if (had) {
            x = (childX + m_previousX) * 0.5;
            y = (a - m_previousY) / (childX - m_previousX);
        }
        m_hasPrevious = true;
        m_previousX = childX;
        m_previousY = a;
        return had;
    }

private:
    bool m_hasPrevious = false;
    double m_previousX = 0.0;
    double m_previousY = 0.0;
};
