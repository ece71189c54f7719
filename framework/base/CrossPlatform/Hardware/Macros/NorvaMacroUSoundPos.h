#pragma once

#include "Hardware/Macros/NorvaMeasurementMacro.h"

// Distance from input 0's ultrasound echo time (microseconds) at the speed of
// sound p0. With correction, at sample periods below 0.5 s, each value belongs
// to the previous sample's ping and is corrected for the target's motion
// between the two echoes; the first step of a run therefore yields nothing.
class NorvaMacroUSoundPos : public NorvaMeasurementMacro
{
public:
    NorvaMacroUSoundPos() : NorvaMeasurementMacro(1) {}

    void ResetMacro() override { m_hasPrevious = false; }
    void CalcProc(MacroDecodeContext& context) override;
    // The block's steps without a virtual call a record.
    void ProcessBlock(MacroDecodeContext& context, int offset) override;
    bool HasUniformTiming() const override;
    bool IsOnSampleGrid() const override;

    bool GetCorrection() const { return m_correction; }
    void SetCorrection(bool correction) { m_correction = correction; }

private:
    bool m_correction = true;
    bool m_hasPrevious = false;
    double m_previousX = 0.0;
    double m_previousY = 0.0;
};
