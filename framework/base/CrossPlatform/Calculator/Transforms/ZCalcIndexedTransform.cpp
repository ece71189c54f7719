/*
 * Picks a single row by number and answers NoPoint for the rest.
 */
#include "Calculator/Transforms/ZCalcIndexedTransform.h"

std::unique_ptr<ZCalcFunctionBaseTransform> ZCalcIndexedTransform::Clone() const
{
    return std::make_unique<ZCalcIndexedTransform>(m_rowNumber, m_time);
}

int ZCalcIndexedTransform::TransformPoint(int row, const CalcPoint& input, CalcPoint& output)
{
    output = input;
    // Rows count from 0, so n = 3 matches row 2, while 2.5 matches none.
    if (double(row) + 1.0 != m_rowNumber)
        return CalcTransformCode::NoPoint;
    output.y = m_time ? input.x : input.y;
    return CalcTransformCode::Point;
}
