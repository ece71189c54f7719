#pragma once

#include "Hardware/Macros/NorvaMeasurementMacro.h"

// A rate from input 0 over intervals of p0 seconds: the reciprocal of the
// interval's accumulated input scaled by p1, or 0 when the input fell below 3
// within the interval. One value per interval.
class NorvaMacroRate : public NorvaMeasurementMacro
{
public:
    NorvaMacroRate() : NorvaMeasurementMacro(1) {}

    void ResetMacro() override;
    void CalcProc(MacroDecodeContext& context) override;
    bool HasUniformTiming() const override { return false; }

private:
    double m_elapsed = 0.0;
    double m_sum = 0.0;
    bool m_low = false;
};
