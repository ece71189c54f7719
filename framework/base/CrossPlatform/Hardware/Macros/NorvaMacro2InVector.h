#pragma once

#include "Hardware/Macros/NorvaMeasurementMacro.h"

// The magnitude of the vector of inputs 0 and 1, at input 0's time.
class NorvaMacro2InVector : public NorvaMeasurementMacro
{
public:
    NorvaMacro2InVector() : NorvaMeasurementMacro(2) {}

    void CalcProc(MacroDecodeContext& context) override;
};
