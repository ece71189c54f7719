#pragma once

#include "Hardware/Macros/NorvaMeasurementMacro.h"

#include <array>
#include <vector>

// The period of a waveform on input 0, from successive peaks within a window
// of the last p2 seconds: a cycle runs from a value below the low mark, up
// past the high mark to its peak, and down below the high mark again, the
// marks lying p1 and p0 percent of the window's range inside its minimum and
// maximum. Yields p3 / (time between the last two peaks), at most once per
// cycle and only once the peak lies beyond p2 seconds. Windows of 10000
// samples or more are not kept, and yield nothing.
class NorvaMacroPeriod : public NorvaMeasurementMacro
{
public:
    static constexpr qint64 kMaxWindow = 10000;

    NorvaMacroPeriod() : NorvaMeasurementMacro(1) {}

    void ResetMacro() override { m_samplesSeen = 0; }
    void CalcProc(MacroDecodeContext& context) override;
    bool HasUniformTiming() const override { return false; }

private:
    qint64 m_samplesSeen = 0;
    std::vector<std::array<double, 2>> m_ring;
    qint64 m_searchStart = 0;
    double m_maximum = 0.0;
    double m_minimum = 0.0;
};
