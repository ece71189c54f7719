/*
 * Passes rows whose real x has reached the start and shifts that x back by the start; with start
 * 5, x = 7 becomes 2.
 */
#include "Calculator/Transforms/ZCalcTimeFilterTransform.h"

std::unique_ptr<ZCalcFunctionBaseTransform> ZCalcTimeFilterTransform::Clone() const
{
    return std::make_unique<ZCalcTimeFilterTransform>(m_start.GetRawValue());
}

int ZCalcTimeFilterTransform::TransformPoint(int row, const CalcPoint& input, CalcPoint& output)
{
    Q_UNUSED(row);
    output = input;
    if (!input.x.IsRealNumber() || !(input.x >= m_start))
        return CalcTransformCode::NoPoint;
    output.x = input.x - m_start;
    return CalcTransformCode::Point;
}
