/*
 * Puts the row's x into both x and y of the output, yielding a point whatever the input y is.
 */
#include "Calculator/Transforms/ZCalcTimeofTransform.h"

std::unique_ptr<ZCalcFunctionBaseTransform> ZCalcTimeofTransform::Clone() const
{
    return std::make_unique<ZCalcTimeofTransform>();
}

int ZCalcTimeofTransform::TransformPoint(int row, const CalcPoint& input, CalcPoint& output)
{
    Q_UNUSED(row);
    output.x = input.x;
    output.y = input.x;
    return CalcTransformCode::Point;
}
