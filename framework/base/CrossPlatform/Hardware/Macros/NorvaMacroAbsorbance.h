#pragma once

#include "Hardware/Macros/NorvaMeasurementMacro.h"

// Absorbance from input 0's percent transmittance, taken within 0.1 ... 100 %.
class NorvaMacroAbsorbance : public NorvaMeasurementMacro
{
public:
    NorvaMacroAbsorbance() : NorvaMeasurementMacro(1) {}

    void CalcProc(MacroDecodeContext& context) override;
};
