#pragma once

#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

// "last(a, b)": b's value of the previous step, stamped with b's current
// time; nothing on the first step of a run.
class NorvaMacroOpLast : public NorvaMacroOperation
{
public:
    NorvaMacroOpLast() : NorvaMacroOperation(2) {}
    void Reset() override { m_hasPrevious = false; }
    bool Evaluate(const MacroDecodeContext& context) override
    {
        if (!EvaluateChildren(2, context))
            return false;
        const bool had = m_hasPrevious;
        x = ChildX(1);
        y = m_previousY;
        m_previousX = ChildX(1);
        m_previousY = ChildY(1);
        m_hasPrevious = true;
        return had;
    }

private:
    bool m_hasPrevious = false;
    double m_previousX = 0.0;
    double m_previousY = 0.0;
};
