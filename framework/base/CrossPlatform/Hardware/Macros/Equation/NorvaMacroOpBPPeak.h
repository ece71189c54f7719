#pragma once

#include "Hardware/Macros/Equation/BloodPressureAnalysis.h"
#include "Hardware/Macros/Equation/NorvaMacroOpBPResult.h"

// "bppeak(measurement)": each stored oscillation peak of the analysis once,
// as (its time, its amplitude).
class NorvaMacroOpBPPeak : public NorvaMacroOpBPResult
{
public:
    void Reset() override { m_next = 0; }
    bool Evaluate(const MacroDecodeContext&) override
    {
        const BloodPressureAnalysis* analysis = Analysis();
        if (!analysis || m_next >= analysis->GetPeakCount())
            return false;
        x = analysis->GetPeaks()[size_t(2 * m_next)];
        y = analysis->GetPeaks()[size_t(2 * m_next + 1)];
        ++m_next;
        return true;
    }

private:
    int m_next = 0;
};
