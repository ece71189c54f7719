/*
 * Compares each row with the last one that passed, not with its predecessor, so a slow drift adds
 * up: with d = 1, of 0, 0.6, 1.2 the first and last pass.
 */
#include "Calculator/Transforms/ZCalcChangeFilterTransform.h"

#include <cmath>

int ZCalcChangeFilterTransform::Accumulate(const CalcPoint& input, CalcPoint& output)
{
    Q_UNUSED(output);
    const double y = input.y.ToDouble();
    if (m_started) {
        const double threshold = m_change != 0.0 ? std::fabs(m_change) : 2.220446049250313e-16;
        // A NaN on either side makes this comparison false, so the row passes.
        if (threshold >= std::fabs(m_reference - y))
            return CalcTransformCode::NoPoint;
    }
    m_started = true;
    m_reference = y;
    return CalcTransformCode::Point;
}

void ZCalcChangeFilterTransform::Reset()
{
    m_started = false;
    m_reference = 0.0;
}
