/*
 * Treats two inputs as perpendicular components and yields their length: 3 and 4 give 5.
 */
#include "Hardware/Macros/NorvaMacro2InVector.h"

#include <cmath>

void NorvaMacro2InVector::CalcProc(MacroDecodeContext&)
{
    if (!NeedInputs(2))
        return;
    CopyInput(0);
    const double a = Input(0).GetY();
    const double b = Input(1).GetY();
    m_y = std::sqrt(a * a + b * b);
}
