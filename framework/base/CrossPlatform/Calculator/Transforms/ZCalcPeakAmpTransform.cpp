/*
 * Tracks the lowest and highest real y since the last report and, once x has moved on by the
 * interval, yields half their difference and begins a new stretch.
 */
#include "Calculator/Transforms/ZCalcPeakAmpTransform.h"

#include <limits>

namespace {
constexpr double kLargest = std::numeric_limits<double>::max();
}

int ZCalcPeakAmpTransform::Accumulate(const CalcPoint& input, CalcPoint& output)
{
    if (input.y.IsRealNumber()) {
        const double y = input.y.GetRawValue();
        if (y < m_low)
            m_low = y;
        if (y > m_high)
            m_high = y;
    }
    const double x = input.x.GetRawValue();
    // Written as a negation so that a NaN x yields no point either.
    if (!(m_interval <= x - m_lastReport))
        return CalcTransformCode::NoPoint;
    output.y = ZDataValue((m_high - m_low) * 0.5);
    m_lastReport = x;
    m_low = kLargest;
    m_high = -kLargest;
    return CalcTransformCode::Point;
}

void ZCalcPeakAmpTransform::Reset()
{
    m_low = kLargest;
    m_high = -kLargest;
    m_lastReport = 0.0;
}
