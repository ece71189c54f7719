#pragma once

#include "Hardware/Macros/NorvaMeasurementMacro.h"

// A position integrated from input 0's counts: p0 × counts / p1 per step.
// With skip repeats (sensors that report every sample, moving or not) steps
// with no count after the first of a run yield nothing.
class NorvaMacroRotaryPos : public NorvaMeasurementMacro
{
public:
    NorvaMacroRotaryPos() : NorvaMeasurementMacro(1) {}

    void ResetMacro() override;
    void CalcProc(MacroDecodeContext& context) override;
    bool HasUniformTiming() const override;

    // The position starts at 0 with each run; otherwise it carries on.
    bool GetZeroOnReset() const { return m_zeroOnReset; }
    void SetZeroOnReset(bool zero) { m_zeroOnReset = zero; }
    bool GetSkipRepeats() const { return m_skipRepeats; }
    void SetSkipRepeats(bool skip) { m_skipRepeats = skip; }
    double GetPosition() const { return m_position; }

private:
    bool m_started = false;
    double m_position = 0.0;
    bool m_zeroOnReset = true;
    bool m_skipRepeats = false;
};
