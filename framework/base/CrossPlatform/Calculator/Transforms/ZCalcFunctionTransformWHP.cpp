/*
 * Lets a row reach the subclass only if it is row 0 or directly follows the last accepted one. The
 * forms with and without x share Advance and so one row count.
 */
#include "Calculator/Transforms/ZCalcFunctionTransformWHP.h"

// A refused row changes neither the history nor m_nextRow, so the expected row can still follow.
bool ZCalcFunctionTransformWHP::Advance(int row)
{
    if (row == 0)
        Reset();
    else if (row != m_nextRow)
        return false;
    m_nextRow = row + 1;
    return true;
}

int ZCalcFunctionTransformWHP::TransformPoint(int row, const CalcPoint& input, CalcPoint& output)
{
    if (!Advance(row))
        return CalcTransformCode::OutOfOrder;
    output = input;
    return Process(input, output);
}

int ZCalcFunctionTransformWHP::TransformWithX(int row, const ZDataValue& x, const CalcPoint& input,
                                              CalcPoint& output)
{
    if (!Advance(row))
        return CalcTransformCode::OutOfOrder;
    output = input;
    return ProcessWithX(x, input, output);
}

int ZCalcFunctionTransformWHP::ProcessWithX(const ZDataValue& x, const CalcPoint& input, CalcPoint& output)
{
    Q_UNUSED(x);
    return Process(input, output);
}
