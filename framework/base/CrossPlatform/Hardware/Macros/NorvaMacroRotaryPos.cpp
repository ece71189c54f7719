/*
 * Sums scaled counts into a running position, which a reset clears only when asked to.
 */
#include "Hardware/Macros/NorvaMacroRotaryPos.h"

#include "Hardware/Macros/MacroDecodeContext.h"

void NorvaMacroRotaryPos::ResetMacro()
{
    m_started = false;
    if (m_zeroOnReset)
        m_position = 0.0;
}

void NorvaMacroRotaryPos::CalcProc(MacroDecodeContext& context)
{
    if (!NeedInputs(1))
        return;
    const double counts = Input(0).GetY();
    if (m_skipRepeats && !context.rawPass) {
        // The first step yields a pair even at zero counts, so a run has a starting point; a raw
        // pass skips no step.
        if (m_started && counts == 0.0) {
            m_hasValue = false;
            return;
        }
        m_started = true;
    }
    m_x = Input(0).GetX();
    m_position = GetParameter(0) * counts / GetParameter(1) + m_position;
    m_y = m_position;
}

bool NorvaMacroRotaryPos::HasUniformTiming() const
{
    return !m_skipRepeats && NorvaMeasurementMacro::HasUniformTiming();
}
