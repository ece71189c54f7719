#pragma once

#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

#include <cmath>

// "chgfilter(threshold, value)": passes the first value of a run, then only
// values that differ from the last passed one by more than the threshold. A
// value that is no number is not passed and does not become the reference.
class NorvaMacroOpChgFilter : public NorvaMacroOperation
{
public:
    NorvaMacroOpChgFilter() : NorvaMacroOperation(2) {}
    void Reset() override { m_armed = false; }
    bool HasUniformTiming() const override { return false; }
    bool Evaluate(const MacroDecodeContext& context) override
    {
        if (!EvaluateChildren(2, context))
            return false;
        const double a = ChildY(0);
        const double b = ChildY(1);
        if (!std::isfinite(b) || (m_armed && !(std::fabs(m_lastPassed - b) > a)))
            return false;
        x = ChildX(1);
        y = b;
        m_lastPassed = b;
        m_armed = true;
        return true;
    }

private:
    bool m_armed = false;
    double m_lastPassed = 0.0;
};
