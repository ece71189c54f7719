#pragma once

#include "Hardware/Macros/Equation/BloodPressureAnalysis.h"
#include "Hardware/Macros/Equation/NorvaMacroOpBPResult.h"

// "systolic(measurement)": the systolic pressure of the analysis, once per run.
class NorvaMacroOpSystolic : public NorvaMacroOpBPResult
{
public:
    bool Evaluate(const MacroDecodeContext&) override
    {
        const BloodPressureAnalysis* analysis = Analysis();
        return analysis && YieldOnce(analysis->GetSystolicTime(), analysis->GetSystolic());
    }
};
