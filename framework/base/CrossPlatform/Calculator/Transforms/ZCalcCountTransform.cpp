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
