#pragma once

#include "Hardware/Macros/NorvaMeasurementMacro.h"

// A constant of the sensor (the datasheet's "Value", or what the sensor set
// since): every step yields it at the time the decode loop gives.
class NorvaMacroConstant : public NorvaMeasurementMacro
{
public:
    void CalcProc(MacroDecodeContext&) override { m_hasValue = true; }
};
