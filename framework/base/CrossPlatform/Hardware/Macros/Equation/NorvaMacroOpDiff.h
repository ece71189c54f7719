#pragma once

#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

// "diff(a, b[, divide])": once both a and b have arrived again, a - b,
// divided by the difference of their times when the optional third argument
// is 1; stamped halfway between their times. a and b keep their own times.
class NorvaMacroOpDiff : public NorvaMacroOperation
{
public:
    NorvaMacroOpDiff() : NorvaMacroOperation(2) {}
    void Reset() override { m_seen[0] = m_seen[1] = false; }
    bool Evaluate(const MacroDecodeContext& context) override
    {
        for (int i = 0; i < 2; ++i) {
            NorvaMacroOperation* child = GetChild(i);
            if (!child)
                return false;
            child->x = x;
            if (child->Evaluate(context)) {
                m_x[i] = child->x;
                m_y[i] = child->y;
                m_seen[i] = true;
            }
        }
        if (!m_seen[0] || !m_seen[1])
            return false;
        bool divide = false;
        if (NorvaMacroOperation* flag = GetChild(2)) {
            flag->x = x;
            divide = flag->Evaluate(context) && flag->y == 1.0;
        }
        x = (m_x[0] + m_x[1]) * 0.5;
        y = m_y[0] - m_y[1];
        if (divide)
            y /= m_x[0] - m_x[1];
        m_seen[0] = m_seen[1] = false;
        return true;
    }

private:
    bool m_seen[2] = {false, false};
    double m_x[2] = {0.0, 0.0};
    double m_y[2] = {0.0, 0.0};
};
