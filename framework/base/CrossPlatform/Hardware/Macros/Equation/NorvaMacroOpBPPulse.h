#pragma once

#include "Hardware/Macros/Equation/BloodPressureAnalysis.h"
#include "Hardware/Macros/Equation/NorvaMacroOpBPResult.h"

// "bppulse(measurement)": the pulse rate in beats per minute, stamped at the mean arterial pressure's time of
// the analysis, once per run.
class NorvaMacroOpBPPulse : public NorvaMacroOpBPResult
{
public:
    bool Evaluate(const MacroDecodeContext&) override
    {
        const BloodPressureAnalysis* analysis = Analysis();
        return analysis && YieldOnce(analysis->GetMeanArterialTime(), analysis->GetPulseRate());
    }
};
