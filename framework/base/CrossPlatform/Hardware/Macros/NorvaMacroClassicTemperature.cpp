/*
 * Turns a voltage into a resistance and that into degrees Celsius by one of two logarithmic
 * curves; on the first, a resistance of 1 has logarithm 0 and gives about 25.
 */
#include "Hardware/Macros/NorvaMacroClassicTemperature.h"

#include <cmath>

void NorvaMacroClassicTemperature::CalcProc(MacroDecodeContext&)
{
    if (!NeedInputs(1))
        return;
    const double v = Input(0).GetY();
    bool secondCurve = false;
    double resistance = 0.0;
    if (GetParameter(0) == 0.0) {
        resistance = v * 1.3 / (10.0 - v);
    } else if (v < 0.0) {
        resistance = v * -1.3 / (v + 10.0);
    } else {
        resistance = v * 36000.0;
        secondCurve = true;
    }
    // The logarithm needs a positive argument, and a divider reading of 0 V gives 0 while one
    // above 10 V gives a negative resistance.
    if (resistance < 0.0001)
        resistance = 0.0001;
    else if (resistance > 360000.0)
        resistance = 360000.0;
    const double l = std::log(resistance);
    if (secondCurve)
        m_y = 1.0 / (0.0008253 + 0.0002045 * l + 1.144e-7 * l * l * l) - 273.15;
    else
        m_y = 1.0 / (0.003354 + 0.0002564 * l + 2.388e-6 * l * l + 8.377e-8 * l * l * l) - 273.15;
    m_x = Input(0).GetX();
}
