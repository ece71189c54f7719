#pragma once

#include "Hardware/Macros/Equation/BloodPressureAnalysis.h"
#include "Hardware/Macros/Equation/NorvaMacroOpBPResult.h"

// "diastolic(measurement)": the diastolic pressure of the analysis, once per run.
class NorvaMacroOpDiastolic : public NorvaMacroOpBPResult
{
public:
    bool Evaluate(const MacroDecodeContext&) override
    {
        const BloodPressureAnalysis* analysis = Analysis();
        return analysis && YieldOnce(analysis->GetDiastolicTime(), analysis->GetDiastolic());
    }
};
