#pragma once

#include "Hardware/Macros/NorvaMeasurementMacro.h"

// A linear conversion of input 0: p0 × value + p1.
class NorvaMacroLinearConv : public NorvaMeasurementMacro
{
public:
    NorvaMacroLinearConv() : NorvaMeasurementMacro(1) {}

    void CalcProc(MacroDecodeContext& context) override;
    // The block's steps without a virtual call a record.
    void ProcessBlock(MacroDecodeContext& context, int offset) override;
};
