/*
 * Keeps the newest samples in a ring and, once it is full, searches it at each step for one whole
 * cycle. Sample numbers count on from the reset and map to slots by remainder, so the search start
 * holds between steps. The peak of a found cycle starts the next search.
 */
#include "Hardware/Macros/NorvaMacroPeriod.h"

#include "Hardware/Macros/MacroDecodeContext.h"

#include <algorithm>
#include <cmath>

void NorvaMacroPeriod::CalcProc(MacroDecodeContext& context)
{
    if (!NeedInputs(1))
        return;
    m_hasValue = false;
    // Sizing the ring at the first step lets a reset just zero the count. With p2 = 5 s and 0.25 s
    // a sample, it gets 20 slots.
    if (m_samplesSeen == 0) {
        m_searchStart = 0;
        const double window = std::trunc(GetParameter(2) / context.samplePeriod);
        if (window >= 1.0 && window < double(kMaxWindow))
            m_ring.resize(size_t(window));
        else
            m_ring.clear();
    }
    if (m_ring.empty())
        return;
    // Every index below goes through the ring's own size.
    const qint64 n = qint64(m_ring.size());
    auto at = [&](qint64 i) -> std::array<double, 2>& { return m_ring[size_t(i % n)]; };
    const double inputY = Input(0).GetY();
    at(m_samplesSeen) = {Input(0).GetX(), inputY};
    ++m_samplesSeen;
    if (m_samplesSeen < n)
        return;

    // Older samples are overwritten: with 20 slots and 50 samples seen, the search starts no
    // earlier than sample 30.
    m_searchStart = std::max(m_searchStart, m_samplesSeen - n);
    m_maximum = inputY;
    m_minimum = inputY;
    for (const std::array<double, 2>& pair : m_ring) {
        if (pair[1] > m_maximum)
            m_maximum = pair[1];
        else if (pair[1] < m_minimum)
            m_minimum = pair[1];
    }
    const double range = m_maximum - m_minimum;
    // For values from 0 to 10, p1 = 20 and p0 = 30 put the marks at 2 and 7.
    const double low = m_minimum + (GetParameter(1) / 100.0) * range;
    const double high = m_maximum - (GetParameter(0) / 100.0) * range;

    // The first two phases name the value being waited for, not the one just seen.
    enum class Phase
    {
        BelowLow,
        AboveHigh,
        Peak
    } phase = Phase::BelowLow;
    double peak = 0.0;
    qint64 peakIndex = -1;
    bool cycle = false;
    for (qint64 i = m_searchStart; i < m_samplesSeen && !cycle; ++i) {
        const double value = at(i)[1];
        switch (phase) {
        case Phase::BelowLow:
            if (value < low)
                phase = Phase::AboveHigh;
            break;
        case Phase::AboveHigh:
            if (value > high) {
                peak = value;
                peakIndex = i;
                phase = Phase::Peak;
            }
            break;
        case Phase::Peak:
            if (value > peak) {
                peak = value;
                peakIndex = i;
            } else if (value < high) {
                cycle = true;
            }
            break;
        }
    }
    if (!cycle)
        return;
    const double previousPeakTime = at(m_searchStart)[0];
    m_searchStart = peakIndex;
    const double peakTime = at(peakIndex)[0];
    // The search start has already moved, so a peak this early is used up without a value.
    if (peakTime <= GetParameter(2))
        return;
    m_x = peakTime;
    m_y = GetParameter(3) / (peakTime - previousPeakTime);
    m_hasValue = true;
}
