#pragma once

// period(high %, low %, start, column) and amplitude(...): measures the cycles
// of a wave. The levels lie high % below the highest and low % above the
// lowest value held; a cycle runs from a peak above the high level through a
// dip below the low level to the next peak above the high level, and is
// reported when the value falls below the high level again: at the second
// peak's independent value, the distance between the two peaks (period) or the
// second peak's height above the mean of the cycle (amplitude). Nothing is
// reported before the independent value has moved `start` from the first row.
//
// The history is bounded: it holds the last kHistoryLimit rows, so a cycle
// longer than that is not measured. The walk over the history resumes where
// the last row's walk stopped while the levels stay the same (they are kept
// with running minimum and maximum queues), so a flat signal or a steady wave
// costs a constant time per row; a change of level walks the history again.

#include "Calculator/Transforms/ZCalcFunctionTransformWHP.h"

#include <deque>
#include <utility>

class ZCalcWaveTransform : public ZCalcFunctionTransformWHP
{
public:
    static constexpr int kHistoryLimit = 16384;

    ZCalcWaveTransform(double highPercent, double lowPercent, double start, bool amplitude);

    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override;

protected:
    int Process(const CalcPoint& input, CalcPoint& output) override;
    void Reset() override;

private:
    // Where the walk over the history stands: its step (0 seeking the first
    // peak, 1 in the first peak, 2 seeking the second peak, 3 in it), the next
    // entry to look at and the peaks found, as absolute row positions, for the
    // levels it was made with.
    struct Walk
    {
        bool valid = false;
        int step = 0;
        qint64 cursor = 0;
        qint64 firstPeak = -1;
        qint64 secondPeak = -1;
        double high = 0.0;
        double low = 0.0;
    };

    double YAt(qint64 position) const;
    double XAt(qint64 position) const;
    // Drops the held entries before the absolute position.
    void EraseBefore(qint64 position);
    void StartWalk(double high, double low);

    const double m_highPercent;
    const double m_lowPercent;
    const double m_start;
    const bool m_amplitude;

    bool m_started = false;
    double m_firstX = 0.0;
    qint64 m_base = 0; // absolute position of the oldest held entry
    // Candidates for the least and the greatest real value held, oldest first.
    std::deque<std::pair<qint64, double>> m_minima;
    std::deque<std::pair<qint64, double>> m_maxima;
    Walk m_walk;
};
