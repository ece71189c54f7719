/*
 * Keeps only a running count, sum and sum of squares, from which each row's result is derived.
 */
#include "Calculator/Transforms/ZCalcStandardDeviationTransform.h"

int ZCalcStandardDeviationTransform::Accumulate(const CalcPoint& input, CalcPoint& output)
{
    ++m_count;
    m_sum += input.y;
    m_sumOfSquares += input.y * input.y;
    if (m_count < 2) {
        output.y = ZDataValue(0.0);
        return CalcTransformCode::Point;
    }
    // For 1, 2, 3 the sums are 6 and 14, so the radicand is (14 - 36 / 3) / 2 = 1.
    const double n = double(m_count);
    // A radicand below 0 from rounding gives an imaginary value.
    output.y = ZDataValue::Sqrt((m_sumOfSquares - m_sum * m_sum / n) / (n - 1.0));
    return CalcTransformCode::Point;
}

void ZCalcStandardDeviationTransform::Reset()
{
    m_count = 0;
    m_sum = ZDataValue(0.0);
    m_sumOfSquares = ZDataValue(0.0);
}
