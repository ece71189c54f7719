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
