/*
 * Adds up input and time at each step, then yields one value and starts a new interval.
 */
#include "Hardware/Macros/NorvaMacroRate.h"

#include "Hardware/Macros/MacroDecodeContext.h"

void NorvaMacroRate::ResetMacro()
{
    m_low = false;
    m_elapsed = 0.0;
    m_sum = 0.0;
}

void NorvaMacroRate::CalcProc(MacroDecodeContext& context)
{
    if (!NeedInputs(1))
        return;
    const double period = context.samplePeriod;
    const double input = Input(0).GetY();
    m_elapsed += period;
    m_sum += input;
    if (input < 3.0)
        m_low = true;
    const double interval = GetParameter(0);
    if (m_elapsed < interval) {
        m_hasValue = false;
        return;
    }
    m_x = Input(0).GetX();
    if (m_low) {
        m_y = 0.0;
        m_low = false;
    } else {
        // With p0 = 1, a period of 0.5 and inputs 4 and 4, the sum gives 8 × 0.25 / 1 = 2, and p1
        // = 60 makes the result 30.
        m_y = 1.0 / ((m_sum * period * period / interval) / GetParameter(1));
    }
    m_elapsed = 0.0;
    m_sum = 0.0;
}
