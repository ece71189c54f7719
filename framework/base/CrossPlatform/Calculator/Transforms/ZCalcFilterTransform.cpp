#include "Calculator/Transforms/ZCalcFilterTransform.h"

std::unique_ptr<ZCalcFunctionBaseTransform> ZCalcFilterTransform::Clone() const
{
    return std::make_unique<ZCalcFilterTransform>(m_low.GetRawValue(), m_high.GetRawValue(), m_dropping);
}

int ZCalcFilterTransform::TransformPoint(int row, const CalcPoint& input, CalcPoint& output)
{
    Q_UNUSED(row);
    output = input;
    if (!input.y.IsRealNumber())
        return CalcTransformCode::Point;
    const bool below = input.y < m_low;
    if (!below && !(input.y > m_high))
        return CalcTransformCode::Point;
    if (m_dropping)
        return CalcTransformCode::NoPoint;
    output.y = below ? m_low : m_high;
    return CalcTransformCode::Point;
}
