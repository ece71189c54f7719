/*
 * Tests each value against the two bounds and, depending on m_dropping, withholds the row or
 * writes the bound it crossed. TransformPoint is the general path; TransformPoints works on plain
 * doubles directly and hands other blocks back to the row-by-row path. Neither keeps state between
 * rows.
 */
#include "Calculator/Transforms/ZCalcFilterTransform.h"

std::unique_ptr<ZCalcFunctionBaseTransform> ZCalcFilterTransform::Clone() const
{
    return std::make_unique<ZCalcFilterTransform>(m_low.GetRawValue(), m_high.GetRawValue(), m_dropping);
}

int ZCalcFilterTransform::TransformPoint(int row, const CalcPoint& input, CalcPoint& output)
{
    Q_UNUSED(row);
    // Copied up front so that each early return already has the right x and y; with bounds 0 and
    // 10, limiting then turns -3 into 0 and 12 into 10.
    output = input;
    if (!input.y.IsRealNumber())
        return CalcTransformCode::Point;
    const bool below = input.y < m_low;
    if (!below && !(input.y > m_high))
        return CalcTransformCode::Point;
    if (m_dropping)
        return CalcTransformCode::NoPoint;
    // The lower bound is tested first and wins if the bounds are reversed: with low 5 and high 3,
    // a 4 becomes 5. The block path keeps the same order.
    output.y = below ? m_low : m_high;
    return CalcTransformCode::Point;
}

int ZCalcFilterTransform::TransformPoints(int row, int count, const CalcPointRows& input,
                                          CalcPointRowsOutput& output)
{
    if (input.yFlags != nullptr || !m_low.IsRealNumber() || !m_high.IsRealNumber())
        return TransformEachPoint(row, count, input, output);
    // Plain values between real bounds (whose flags are exactly Real): NaN
    // and values inside pass, the others are dropped or clamped.
    const double low = m_low.GetRawValue();
    const double high = m_high.GetRawValue();
    int result = CalcPointRowsResult::AllPoints | CalcPointRowsResult::SameX | CalcPointRowsResult::PlainY;
    for (int i = 0; i < count; ++i) {
        const double y = input.y[i];
        // y == y is false only for NaN, which therefore counts as neither below nor above and
        // passes unchanged.
        const bool below = y == y && CompareReal(y, low) < 0;
        const bool above = y == y && !below && CompareReal(y, high) > 0;
        // y is written for a dropped row too; its code marks it as having no point, and the first
        // drop clears AllPoints for the block.
        output.y[i] = below ? low : (above ? high : y);
        output.codes[i] =
            quint8(m_dropping && (below || above) ? CalcTransformCode::NoPoint : CalcTransformCode::Point);
        if (m_dropping && (below || above))
            result &= ~CalcPointRowsResult::AllPoints;
    }
    return result;
}
