#pragma once

#include "Hardware/Macros/Equation/BloodPressureAnalysis.h"
#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

// "bloodpressure(cuff pressure)": feeds the analysis and yields its smoothed
// pulse oscillation, stamped the analysis' delay before the input's time.
class NorvaMacroOpBloodPressure : public NorvaMacroOperation
{
public:
    NorvaMacroOpBloodPressure() : NorvaMacroOperation(1) { Reset(); }
    void Reset() override { m_analysis.Setup(50, 20); }
    bool HasUniformTiming() const override { return false; }
    bool Evaluate(const MacroDecodeContext& context) override
    {
        if (EvaluateChildren(1, context))
            m_analysis.AddPressure(ChildY(0));
        else
            return false;
        if (m_analysis.GetSmoothedOscillation().empty())
            return false;
        x = ChildX(0) - m_analysis.GetDelay();
        y = m_analysis.GetSmoothedOscillation().back();
        return true;
    }
    const BloodPressureAnalysis& GetAnalysis() const { return m_analysis; }

private:
    BloodPressureAnalysis m_analysis;
};
