#include "Hardware/Macros/NorvaMacroUSoundPos.h"

#include "Hardware/Macros/MacroDecodeContext.h"

namespace {

constexpr double kMicroseconds = 1000000.0;

} // namespace

void NorvaMacroUSoundPos::CalcProc(MacroDecodeContext& context)
{
    if (!NeedInputs(1))
        return;
    const double inputX = Input(0).GetX();
    const double echo = Input(0).GetY();
    const double speedOfSound = GetParameter(0);
    const double period = context.samplePeriod;
    if (!m_correction || context.rawPass) {
        // The echo returns half-way through its round trip.
        m_x = inputX + echo / (2.0 * kMicroseconds);
        m_y = speedOfSound * echo / (2.0 * kMicroseconds);
        return;
    }
    if (period >= 0.5) {
        m_x = inputX;
        m_y = speedOfSound * echo / (2.0 * kMicroseconds);
        return;
    }
    if (!m_hasPrevious) {
        m_previousX = inputX;
        m_previousY = echo;
        m_hasPrevious = true;
        m_hasValue = false;
        return;
    }
    // c and d: this and the previous echo time in seconds. The reflection
    // moved by (c - d) / 2 · speed in T + (c - d) / 2 seconds; the value is
    // the distance at the previous ping.
    const double c = echo / kMicroseconds;
    const double d = m_previousY / kMicroseconds;
    m_x = m_previousX;
    m_y = (1.0 - (c - d) / (2.0 * period + c - d)) * (d * 0.5 * speedOfSound);
    m_previousX = inputX;
    m_previousY = echo;
}

bool NorvaMacroUSoundPos::HasUniformTiming() const
{
    return m_correction && AllInputsAnswer(&NorvaMeasurementMacro::HasUniformTiming);
}

bool NorvaMacroUSoundPos::IsOnSampleGrid() const
{
    return m_correction && AllInputsAnswer(&NorvaMeasurementMacro::IsOnSampleGrid);
}

void NorvaMacroUSoundPos::ProcessBlock(MacroDecodeContext& context, int offset)
{
    if (GetEquation() || GetTimerTest()) {
        NorvaMeasurementMacro::ProcessBlock(context, offset);
        return;
    }
    RunBlock(context, offset, [this, &context] { NorvaMacroUSoundPos::CalcProc(context); });
}
