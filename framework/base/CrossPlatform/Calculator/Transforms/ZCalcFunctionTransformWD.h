#pragma once

// The base of the running aggregates (count, sum, average, minimum ...): each
// row adds to a value that started over at row 0. Rows must come in order
// without gaps; any other row answers code 6.

#include "Calculator/Transforms/ZCalcFunctionBaseTransform.h"

class ZCalcFunctionTransformWD : public ZCalcFunctionBaseTransform
{
public:
    using ZCalcFunctionBaseTransform::ZCalcFunctionBaseTransform;

    bool IsStateful() const override { return true; }
    // After at least one row, any row below the next expected one restarts at 0.
    bool GetRestartRow(int row, int& restartRow) const override;
    int TransformPoint(int row, const CalcPoint& input, CalcPoint& output) override;
    int TransformPoints(int row, int count, const CalcPointRows& input, CalcPointRowsOutput& output) override;

protected:
    // One row in order; the output starts as a copy of the input.
    virtual int Accumulate(const CalcPoint& input, CalcPoint& output) = 0;
    // Rows in order, as many calls of Accumulate; the CalcPointRowsResult bits.
    virtual int AccumulatePoints(int count, const CalcPointRows& input, CalcPointRowsOutput& output);
    // Back to the state before row 0.
    virtual void Reset() = 0;

    int m_nextRow = 0;
};
