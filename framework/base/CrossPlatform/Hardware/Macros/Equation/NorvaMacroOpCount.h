#pragma once

#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

#include "Hardware/Macros/MacroDecodeContext.h"

#include <cmath>

// "count(value, interval)": the total of the values over each interval
// (seconds), reported at the first step whose end reaches the interval's
// end. A value that is no number is left out of the total.
class NorvaMacroOpCount : public NorvaMacroOperation
{
public:
    NorvaMacroOpCount() : NorvaMacroOperation(2) {}
    void Reset() override
    {
        m_accumulator = 0.0;
        m_lastOutput = 0.0;
    }
    bool Evaluate(const MacroDecodeContext& context) override
    {
        if (!EvaluateChildren(2, context))
            return false;
        if (std::isfinite(ChildY(0)))
            m_accumulator += ChildY(0);
        const double end = context.equationPeriod + ChildX(0);
        if (ChildY(1) + m_lastOutput > end)
            return false;
        y = m_accumulator;
        x = end;
        m_lastOutput = end;
        m_accumulator = 0.0;
        return true;
    }

private:
    double m_accumulator = 0.0;
    double m_lastOutput = 0.0;
};
