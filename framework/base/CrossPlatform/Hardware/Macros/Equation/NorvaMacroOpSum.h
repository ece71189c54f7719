#pragma once

#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

#include <cmath>

// "sum": the running total of the child over the run. A value that is no
// number is skipped, so one bad reading does not spoil the rest of the run.
class NorvaMacroOpSum : public NorvaMacroOperation
{
public:
    NorvaMacroOpSum() : NorvaMacroOperation(1) {}
    void Reset() override { m_total = 0.0; }
    bool Evaluate(const MacroDecodeContext& context) override
    {
        if (!EvaluateChildren(1, context) || !std::isfinite(ChildY(0)))
            return false;
        m_total += ChildY(0);
        x = ChildX(0);
        y = m_total;
        return true;
    }

private:
    double m_total = 0.0;
};
