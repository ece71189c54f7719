#pragma once

#include "Hardware/Macros/NorvaMeasurementMacro.h"

// Temperature in degrees Celsius of the older analog thermistor probe from
// input 0's voltage: with p0 = 0 the probe's divider, otherwise the probe's
// own curve for readings of 0 V and more.
class NorvaMacroClassicTemperature : public NorvaMeasurementMacro
{
public:
    NorvaMacroClassicTemperature() : NorvaMeasurementMacro(1) {}

    void CalcProc(MacroDecodeContext& context) override;
};
