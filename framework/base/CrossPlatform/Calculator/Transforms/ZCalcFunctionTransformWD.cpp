#include "Calculator/Transforms/ZCalcFunctionTransformWD.h"

bool ZCalcFunctionTransformWD::GetRestartRow(int row, int& restartRow) const
{
    if (m_nextRow > 0 && row < m_nextRow) {
        restartRow = 0;
        return true;
    }
    return false;
}

int ZCalcFunctionTransformWD::TransformPoint(int row, const CalcPoint& input, CalcPoint& output)
{
    if (row == 0)
        Reset();
    else if (row != m_nextRow)
        return CalcTransformCode::OutOfOrder;
    m_nextRow = row + 1;
    output = input;
    return Accumulate(input, output);
}
