/*
 * Finds wave cycles by walking a bounded history of rows with a small state machine. Process
 * stores the row, updates the minimum and maximum queues, derives the two levels from them and
 * lets the walk go on from its last position. Rows are addressed by absolute positions, which stay
 * valid while old entries leave; m_base converts them to history indices and must move with each
 * erase. With levels 20 % and 30 %, start 0 and y = 0, 9, 10, 2, 9, 5 at x = 0 to 5, the last row
 * reports x = 4 with period 2 or amplitude 9 - 7 = 2.
 */
#include "Calculator/Transforms/ZCalcWaveTransform.h"

#include <cmath>
#include <limits>

ZCalcWaveTransform::ZCalcWaveTransform(double highPercent, double lowPercent, double start, bool amplitude)
    : ZCalcFunctionTransformWHP(amplitude ? 45 : 44), m_highPercent(highPercent), m_lowPercent(lowPercent),
      m_start(start), m_amplitude(amplitude)
{
    m_history.SetCapacity(kHistoryLimit);
}

std::unique_ptr<ZCalcFunctionBaseTransform> ZCalcWaveTransform::Clone() const
{
    return std::make_unique<ZCalcWaveTransform>(m_highPercent, m_lowPercent, m_start, m_amplitude);
}

void ZCalcWaveTransform::Reset()
{
    ZCalcFunctionTransformWHP::Reset();
    m_started = false;
    m_firstX = 0.0;
    m_base = 0;
    m_minima.clear();
    m_maxima.clear();
    m_walk = Walk();
}

double ZCalcWaveTransform::YAt(qint64 position) const
{
    // With m_base = 100, position 103 is the history's entry 3.
    const ZDataValue& y = m_history.At(int(position - m_base)).y;
    // NaN fails each comparison of the walk, so a row that is not real neither starts, moves nor
    // ends a peak.
    return y.IsRealNumber() ? y.GetRawValue() : std::numeric_limits<double>::quiet_NaN();
}

double ZCalcWaveTransform::XAt(qint64 position) const
{
    return m_history.At(int(position - m_base)).x.GetRawValue();
}

void ZCalcWaveTransform::EraseBefore(qint64 position)
{
    if (position <= m_base)
        return;
    m_history.EraseBefore(int(position - m_base));
    m_base = position;
    // Candidates leave together with their rows, so the front of each queue is always a value
    // still held.
    while (!m_minima.empty() && m_minima.front().first < m_base)
        m_minima.pop_front();
    while (!m_maxima.empty() && m_maxima.front().first < m_base)
        m_maxima.pop_front();
}

void ZCalcWaveTransform::StartWalk(double high, double low)
{
    m_walk = Walk();
    m_walk.valid = true;
    m_walk.cursor = m_base;
    m_walk.high = high;
    m_walk.low = low;
}

int ZCalcWaveTransform::Process(const CalcPoint& input, CalcPoint& output)
{
    // 1. Hold the row; the oldest row leaves when the history is full.
    if (m_history.Count() == m_history.GetCapacity())
        EraseBefore(m_base + 1);
    // Room was made beforehand through EraseBefore; if Push dropped the oldest entry itself,
    // m_base and the queues would no longer match the history.
    m_history.Push({input.x, input.y, input.x});
    const qint64 newest = m_base + m_history.Count() - 1;
    if (input.y.IsRealNumber()) {
        const double y = input.y.GetRawValue();
        // An older candidate that is not smaller than y can never be the minimum again, as it also
        // leaves first. Candidates 3, 5 followed by y = 4 become 3, 4. The maxima work the other
        // way round.
        while (!m_minima.empty() && m_minima.back().second >= y)
            m_minima.pop_back();
        m_minima.emplace_back(newest, y);
        while (!m_maxima.empty() && m_maxima.back().second <= y)
            m_maxima.pop_back();
        m_maxima.emplace_back(newest, y);
    }
    const double x = input.x.GetRawValue();
    if (!m_started) {
        m_started = true;
        m_firstX = x;
        return CalcTransformCode::NoPoint;
    }
    // 2. Nothing before the start.
    if (m_start > x - m_firstX || m_maxima.empty())
        return CalcTransformCode::NoPoint;

    // 3. The levels; a walk made with other levels starts again.
    const double highest = m_maxima.front().second;
    // A real row enters both queues, so the test of m_maxima above covers m_minima too.
    const double lowest = m_minima.front().second;
    const double range = highest - lowest;
    const double high = highest - range * m_highPercent / 100.0;
    const double low = lowest + range * m_lowPercent / 100.0;
    // The levels are compared exactly, as peaks found with other levels may not count now. The
    // walk also restarts when its cursor or first peak has left the history.
    if (!m_walk.valid || m_walk.high != high || m_walk.low != low || m_walk.cursor < m_base ||
        (m_walk.firstPeak >= 0 && m_walk.firstPeak < m_base))
        StartWalk(high, low);

    // 4. Walk on from where the last row stopped.
    Walk& walk = m_walk;
    for (; walk.cursor <= newest; ++walk.cursor) {
        const double y = YAt(walk.cursor);
        switch (walk.step) {
        case 0:
            if (y > high) {
                walk.firstPeak = walk.cursor;
                walk.step = 1;
            }
            break;
        case 1:
            // The first peak follows the highest value above the high level until a value dips
            // below the low level.
            if (y < low)
                walk.step = 2;
            else if (y > high && y > YAt(walk.firstPeak))
                walk.firstPeak = walk.cursor;
            break;
        case 2:
            if (y > high) {
                walk.secondPeak = walk.cursor;
                walk.step = 3;
            }
            break;
        default:
            if (y > YAt(walk.secondPeak)) {
                walk.secondPeak = walk.cursor;
            } else if (y < high) {
                const qint64 first = walk.firstPeak;
                const qint64 second = walk.secondPeak;
                const double secondX = XAt(second);
                output.x = ZDataValue(secondX);
                // The mean includes both peaks. It is taken before the erase below, which shifts
                // the history indices.
                output.y = m_amplitude ? ZDataValue(YAt(second)) -
                                             m_history.MeanY(int(first - m_base), int(second - m_base))
                                       : ZDataValue(secondX - XAt(first));
                // The second peak becomes the oldest entry, so that it can serve as the first peak
                // of the next cycle.
                EraseBefore(second);
                // Invalidates both peak positions and sets the cursor to the second peak;
                // returning a point skips the loop's increment and leaves it there, while going on
                // needs the cursor one lower.
                StartWalk(high, low);
                if (secondX > m_start)
                    return CalcTransformCode::Point;
                // A cycle before the start: the walk goes on from the second peak.
                walk.cursor = m_base - 1;
            }
            break;
        }
    }
    return CalcTransformCode::NoPoint;
}
