/*
 * Scales and shifts input 0 by two parameters, per record in CalcProc or per block in
 * ProcessBlock; the formula stands in both and must stay the same.
 */
#include "Hardware/Macros/NorvaMacroLinearConv.h"

void NorvaMacroLinearConv::CalcProc(MacroDecodeContext&)
{
    if (!NeedInputs(1))
        return;
    CopyInput(0);
    m_y = GetParameter(0) * m_y + GetParameter(1);
}

void NorvaMacroLinearConv::ProcessBlock(MacroDecodeContext& context, int offset)
{
    if (GetEquation() || GetTimerTest()) {
        NorvaMeasurementMacro::ProcessBlock(context, offset);
        return;
    }
    const double gain = GetParameter(0);
    const double offsetValue = GetParameter(1);
    MapInputBlock(context, [gain, offsetValue](double v) { return gain * v + offsetValue; });
}
