/*
 * Adds each y to a running total, with a faster loop over plain doubles for blocks.
 */
#include "Calculator/Transforms/ZCalcSumTransform.h"

int ZCalcSumTransform::Accumulate(const CalcPoint& input, CalcPoint& output)
{
    m_sum += input.y;
    output.y = m_sum;
    return CalcTransformCode::Point;
}

void ZCalcSumTransform::Reset()
{
    m_sum = ZDataValue(0.0);
}

int ZCalcSumTransform::AccumulatePoints(int count, const CalcPointRows& input, CalcPointRowsOutput& output)
{
    // The plain loop cannot carry flags, so a block with flags or a sum that is no longer real
    // goes to the base class.
    if (input.yFlags != nullptr || m_sum.GetFlags() != ZDataValue::Real)
        return ZCalcFunctionTransformWD::AccumulatePoints(count, input, output);
    double sum = m_sum.GetRawValue();
    for (int i = 0; i < count; ++i) {
        sum += input.y[i];
        output.y[i] = sum;
    }
    m_sum = ZDataValue(sum);
    return CalcPointRowsResult::AllPoints | CalcPointRowsResult::SameX | CalcPointRowsResult::PlainY;
}
