#include "Calculator/Transforms/ZCalcInRangeTransform.h"

std::unique_ptr<ZCalcFunctionBaseTransform> ZCalcInRangeTransform::Clone() const
{
    return std::make_unique<ZCalcInRangeTransform>(m_low.GetRawValue(), m_high.GetRawValue());
}

int ZCalcInRangeTransform::TransformPoint(int row, const CalcPoint& input, CalcPoint& output)
{
    Q_UNUSED(row);
    output = input;
    if (!input.y.IsRealNumber())
        return CalcTransformCode::Point;
    const bool outside = input.y < m_low || input.y > m_high;
    output.y = ZDataValue(outside ? 0.0 : 1.0);
    return CalcTransformCode::Point;
}
