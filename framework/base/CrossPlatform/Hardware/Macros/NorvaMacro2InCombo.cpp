/*
 * Weights two inputs and their product: with p0 = 1, p1 = 2, p2 = 0, inputs -3 and 4 give -18, or
 * 18 when p3 is positive.
 */
#include "Hardware/Macros/NorvaMacro2InCombo.h"

#include <cmath>

void NorvaMacro2InCombo::CalcProc(MacroDecodeContext&)
{
    if (!NeedInputs(2))
        return;
    CopyInput(0);
    const double a = Input(0).GetY();
    const double b = Input(1).GetY();
    m_y = a * b * GetParameter(0) + GetParameter(1) * a + GetParameter(2) * b;
    if (GetParameter(3) > 0.0)
        m_y = std::fabs(m_y);
}
