/*
 * Numbers the rows from one counter that the single-row and the block path share: after three
 * single rows, a block of two yields 4 and 5.
 */
#include "Calculator/Transforms/ZCalcCountTransform.h"

int ZCalcCountTransform::Accumulate(const CalcPoint& input, CalcPoint& output)
{
    Q_UNUSED(input);
    output.y = ZDataValue(double(++m_count));
    return CalcTransformCode::Point;
}

void ZCalcCountTransform::Reset()
{
    m_count = 0;
}

int ZCalcCountTransform::AccumulatePoints(int count, const CalcPointRows& input, CalcPointRowsOutput& output)
{
    Q_UNUSED(input);
    for (int i = 0; i < count; ++i)
        output.y[i] = double(++m_count);
    // Only y is filled in; the flags tell the caller that each row has a point and keeps its x.
    return CalcPointRowsResult::AllPoints | CalcPointRowsResult::SameX | CalcPointRowsResult::PlainY;
}
