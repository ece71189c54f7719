/*
 * Passes only rows whose real y lies close to the target, and gives their x as y.
 */
#include "Calculator/Transforms/ZCalcTimeAtValueTransform.h"

#include <cmath>

std::unique_ptr<ZCalcFunctionBaseTransform> ZCalcTimeAtValueTransform::Clone() const
{
    return std::make_unique<ZCalcTimeAtValueTransform>(m_target);
}

int ZCalcTimeAtValueTransform::TransformPoint(int row, const CalcPoint& input, CalcPoint& output)
{
    Q_UNUSED(row);
    output = input;
    // A target of 200 allows a distance of 0.002; a target of 0 needs an exact 0.
    if (!input.y.IsRealNumber() ||
        std::fabs(m_target - input.y.GetRawValue()) > std::fabs(m_target * 0.00001))
        return CalcTransformCode::NoPoint;
    output.y = input.x;
    return CalcTransformCode::Point;
}
