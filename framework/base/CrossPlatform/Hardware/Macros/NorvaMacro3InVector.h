#pragma once

#include "Hardware/Macros/NorvaMeasurementMacro.h"

// The magnitude of the vector of inputs 0, 1 and 2, at input 0's time.
class NorvaMacro3InVector : public NorvaMeasurementMacro
{
public:
    NorvaMacro3InVector() : NorvaMeasurementMacro(3) {}

    void CalcProc(MacroDecodeContext& context) override;
};
