#pragma once

#include "Hardware/Macros/Equation/BloodPressureAnalysis.h"
#include "Hardware/Macros/Equation/NorvaMacroOpBPResult.h"

// "bpmap(measurement)": the mean arterial pressure of the analysis, once per run.
class NorvaMacroOpBPMAP : public NorvaMacroOpBPResult
{
public:
    bool Evaluate(const MacroDecodeContext&) override
    {
        const BloodPressureAnalysis* analysis = Analysis();
        return analysis && YieldOnce(analysis->GetMeanArterialTime(), analysis->GetMeanArterialPressure());
    }
};
