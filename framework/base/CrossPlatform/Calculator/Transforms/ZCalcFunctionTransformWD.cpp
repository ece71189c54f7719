/*
 * Enforces the row order for running aggregates and leaves the arithmetic to the subclass. Both
 * entry points reset at row 0, compare other rows with m_nextRow, advance it and only then call
 * Accumulate or AccumulatePoints, which therefore need not track rows.
 */
#include "Calculator/Transforms/ZCalcFunctionTransformWD.h"

bool ZCalcFunctionTransformWD::GetRestartRow(int row, int& restartRow) const
{
    // After rows 0 to 4 the next expected row is 5: row 3 restarts at 0, row 5 simply continues,
    // and row 7 gets no restart and is refused by TransformPoint.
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

int ZCalcFunctionTransformWD::TransformPoints(int row, int count, const CalcPointRows& input,
                                              CalcPointRowsOutput& output)
{
    // A block out of order: the point form answers each row (code 6 until a
    // row meets the expected one).
    if (count <= 0 || (row != 0 && row != m_nextRow))
        return TransformEachPoint(row, count, input, output);
    if (row == 0)
        Reset();
    m_nextRow = row + count;
    return AccumulatePoints(count, input, output);
}

int ZCalcFunctionTransformWD::AccumulatePoints(int count, const CalcPointRows& input,
                                               CalcPointRowsOutput& output)
{
    const auto flags = [](const uint32_t* array, int i) {
        return array ? array[i] : uint32_t(ZDataValue::Real);
    };
    int result = CalcPointRowsResult::AllPoints;
    for (int i = 0; i < count; ++i) {
        const CalcPoint point{ZDataValue::FromRaw(flags(input.xFlags, i), input.x[i]),
                              ZDataValue::FromRaw(flags(input.yFlags, i), input.y[i])};
        // Accumulate may leave x untouched, so the answer has to start as a copy of the point.
        CalcPoint answer = point;
        const int code = Accumulate(point, answer);
        output.x[i] = answer.x.GetRawValue();
        output.xFlags[i] = answer.x.GetFlags();
        output.y[i] = answer.y.GetRawValue();
        output.yFlags[i] = answer.y.GetFlags();
        output.codes[i] = quint8(code);
        if (code != CalcTransformCode::Point)
            result = 0;
    }
    return result;
}
