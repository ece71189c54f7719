#pragma once

#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

class BloodPressureAnalysis;

// The base of the nodes that report a result of a blood-pressure analysis:
// their argument names the measurement whose equation is "bloodpressure(...)";
// the argument itself is never evaluated.
// Without one the node never yields.
class NorvaMacroOpBPResult : public NorvaMacroOperation
{
public:
    bool HasUniformTiming() const override { return false; }
    void Reset() override { m_done = false; }

protected:
    NorvaMacroOpBPResult() : NorvaMacroOperation(1) {}
    // The analysis reported on, or null.
    const BloodPressureAnalysis* Analysis() const;
    // Yields (time, value) once per run when value is not 0.
    bool YieldOnce(double time, double value);

private:
    bool m_done = false;
};
