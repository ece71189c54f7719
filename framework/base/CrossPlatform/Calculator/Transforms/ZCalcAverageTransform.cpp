#include "Calculator/Transforms/ZCalcAverageTransform.h"

int ZCalcAverageTransform::Accumulate(const CalcPoint& input, CalcPoint& output)
{
    ++m_count;
    m_sum += input.y;
    output.y = m_sum / double(m_count);
    return CalcTransformCode::Point;
}

void ZCalcAverageTransform::Reset()
{
    m_count = 0;
    m_sum = ZDataValue(0.0);
}
