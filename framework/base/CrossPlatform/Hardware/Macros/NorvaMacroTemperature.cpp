/*
 * Turns a divider reading into a temperature with the cubic its range selects. The full scale and
 * thresholds are fixed at construction, so a later change of p0 does not reach them.
 */
#include "Hardware/Macros/NorvaMacroTemperature.h"

#include <cmath>
#include <limits>

namespace {

// The reading of a thermistor of the resistance in the divider, truncated; in
// 64 bits, as the product overflows 32 bits for full scales above 65592.
int ThresholdAt(int fullScale, qint64 ohms)
{
    // A full scale of 5000 puts 3604 Ohm at 18020000 / 13604, truncated to 1324.
    return static_cast<int>(qint64(fullScale) * ohms / (10000 + ohms));
}

int FullScaleOf(double firstParameter)
{
    // The negated tests also catch NaN, whose conversion to int is undefined. A full scale of 0
    // then leaves no reading in range.
    const double scaled = std::trunc(firstParameter * 1000.0);
    if (!(scaled > double(std::numeric_limits<int>::min())) ||
        !(scaled < double(std::numeric_limits<int>::max())))
        return 0;
    return static_cast<int>(scaled);
}

} // namespace

NorvaMacroTemperature::NorvaMacroTemperature(double firstParameter)
    : NorvaMeasurementMacro(1), m_fullScale(FullScaleOf(firstParameter)),
      m_threshold3(ThresholdAt(m_fullScale, 32740)), m_threshold2(ThresholdAt(m_fullScale, 3604)),
      m_threshold1(ThresholdAt(m_fullScale, 683))
{
}

void NorvaMacroTemperature::CalcProc(MacroDecodeContext&)
{
    if (!NeedInputs(1))
        return;
    const double v = Input(0).GetY();
    if (!(v > 0.0 && v < m_fullScale)) {
        m_hasValue = false;
        return;
    }
    // v / (R - v) is the resistance over 10 kOhm. At half scale l is 0, so g is 0.0033540154 and
    // the result about 25 °C.
    const double l = std::log(v / (m_fullScale - v));
    double g = 0.0;
    if (v < m_threshold1)
        g = 0.003336862 + 0.00024057263 * l - 2.6687093e-6 * l * l - 4.0719355e-7 * l * l * l;
    else if (v < m_threshold2)
        g = 0.0033539264 + 0.00025609446 * l + 1.9621987e-6 * l * l + 4.604593e-8 * l * l * l;
    else if (v < m_threshold3)
        g = 0.0033540154 + 0.00025627725 * l + 2.082921e-6 * l * l + 7.3003206e-8 * l * l * l;
    else
        g = 0.0033538646 + 0.0002565409 * l + 1.9243889e-6 * l * l + 1.0960244e-7 * l * l * l;
    m_y = 1.0 / g - 273.15;
    m_x = Input(0).GetX();
}
