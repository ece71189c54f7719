#pragma once

#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

// "usound(echo µs, speed of sound)": the distance to the target. With the
// correction on (the default) and pings faster than 2 Hz, the distance
// allows for the target moving while the sound travels.
class NorvaMacroOpUSound : public NorvaMacroOperation
{
public:
    NorvaMacroOpUSound() : NorvaMacroOperation(2) {}
    void Reset() override { m_hasPrevious = false; }
    bool HasUniformTiming() const override { return false; }
    bool IsOnSampleGrid() const override { return false; }
    void SetCorrection(bool on) { m_correction = on; }
    bool Evaluate(const MacroDecodeContext& context) override;

private:
    bool m_correction = true;
    bool m_hasPrevious = false;
    double m_previousX = 0.0;
    double m_previousEcho = 0.0;
};
