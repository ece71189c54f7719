/*
 * Keeps the y of row 0 and gives it to each row asked for later, without the row order check its
 * base class makes.
 */
#include "Calculator/Transforms/ZCalcFirstTransform.h"

// Only row 0 starts over, and it does so at itself, because later rows depend on nothing but the
// held value.
bool ZCalcFirstTransform::GetRestartRow(int row, int& restartRow) const
{
    if (row != 0)
        return false;
    restartRow = 0;
    return true;
}

int ZCalcFirstTransform::TransformPoint(int row, const CalcPoint& input, CalcPoint& output)
{
    output = input;
    if (row == 0) {
        Reset();
        m_first = input.y;
    }
    return Accumulate(input, output);
}

int ZCalcFirstTransform::Accumulate(const CalcPoint& input, CalcPoint& output)
{
    Q_UNUSED(input);
    output.y = m_first;
    return CalcTransformCode::Point;
}
