#include "Hardware/Macros/NorvaMacroSimpleCal.h"

#include "Hardware/Macros/MacroDecodeContext.h"

NorvaMacroSimpleCal::NorvaMacroSimpleCal(bool factory) : NorvaMeasurementMacro(1), m_factory(factory) {}

void NorvaMacroSimpleCal::ResetMacro()
{
    m_hasPrevious = false;
    NorvaMeasurementMacro::ResetMacro();
}

bool NorvaMacroSimpleCal::GetCalibrationFlag(int index) const
{
    return index >= 0 && index < int(m_calibrationFlags.size()) && m_calibrationFlags[size_t(index)];
}

void NorvaMacroSimpleCal::CalcProc(MacroDecodeContext& context)
{
    if (!NeedInputs(1))
        return;
    double x = Input(0).GetX();
    double v = Input(0).GetY();
    if (m_previousSampleMode && !context.rawPass) {
        const bool hadPrevious = m_hasPrevious;
        const double previousY = m_previousY;
        m_previousX = x;
        m_previousY = v;
        m_hasPrevious = true;
        if (!hadPrevious) {
            m_hasValue = false;
            return;
        }
        x = context.currentTime;
        v = previousY;
    }
    const double x1 = GetParameter(0);
    const double y1 = GetParameter(1);
    const double x2 = GetParameter(2);
    const double y2 = GetParameter(3);
    if (x2 == x1) {
        m_hasValue = false;
        return;
    }
    const double slope = (y2 - y1) / (x2 - x1);
    m_y = v * slope + (y1 + y2 - (x1 + x2) * slope) * 0.5;
    m_x = x;
}
