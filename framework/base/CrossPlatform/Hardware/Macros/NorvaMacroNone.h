#pragma once

#include "Hardware/Macros/NorvaMeasurementMacro.h"

// The macro of a measurement that cannot be decoded (a type not known, a data
// size no reader has, a hidden derivative): it never has a value, and steps
// over its bytes of the record so that the readers after it stay in place.
class NorvaMacroNone : public NorvaMeasurementMacro
{
public:
    void CalcProc(MacroDecodeContext& context) override;
};
