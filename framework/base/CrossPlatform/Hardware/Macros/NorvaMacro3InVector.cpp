/*
 * Treats three inputs as perpendicular components and yields their length: 2, 3 and 6 give 7.
 */
#include "Hardware/Macros/NorvaMacro3InVector.h"

#include <cmath>

void NorvaMacro3InVector::CalcProc(MacroDecodeContext&)
{
    if (!NeedInputs(3))
        return;
    CopyInput(0);
    const double a = Input(0).GetY();
    const double b = Input(1).GetY();
    const double c = Input(2).GetY();
    m_y = std::sqrt(a * a + b * b + c * c);
}
