#pragma once

#include "Hardware/Macros/NorvaMeasurementMacro.h"

// Temperature in degrees Celsius of a thermistor in a divider against a
// 10 kOhm reference: input 0 is the divider reading on a scale whose full
// value R is p0 × 1000, and one of four cubic curves in ln(v / (R - v)) holds
// for each range of the reading. Readings at or beyond either end of the
// scale have no temperature.
class NorvaMacroTemperature : public NorvaMeasurementMacro
{
public:
    // firstParameter: p0, the first item of the datasheet's "Params".
    explicit NorvaMacroTemperature(double firstParameter);

    void CalcProc(MacroDecodeContext& context) override;

    int GetFullScale() const { return m_fullScale; }
    // The readings at 683, 3604 and 32740 Ohm, where the curves change.
    int GetThreshold1() const { return m_threshold1; }
    int GetThreshold2() const { return m_threshold2; }
    int GetThreshold3() const { return m_threshold3; }

private:
    int m_fullScale = 0;
    int m_threshold3 = 0;
    int m_threshold2 = 0;
    int m_threshold1 = 0;
};
