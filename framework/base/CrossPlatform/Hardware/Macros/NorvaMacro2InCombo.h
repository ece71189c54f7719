#pragma once

#include "Hardware/Macros/NorvaMeasurementMacro.h"

// A combination of inputs 0 and 1 (a and b) at input 0's time:
// a × b × p0 + p1 × a + p2 × b, its magnitude when p3 > 0.
class NorvaMacro2InCombo : public NorvaMeasurementMacro
{
public:
    NorvaMacro2InCombo() : NorvaMeasurementMacro(2) {}

    void CalcProc(MacroDecodeContext& context) override;
};
