#pragma once

// The base of the transforms over a history of recent points (integral,
// derivative, previous, block averages, wave measurements): each row is pushed
// into the history and the result is read from it. Rows must come in order
// without gaps; row 0 starts over and any other out-of-order row answers 6.

#include "Calculator/Transforms/ZCalcFunctionBaseTransform.h"
#include "Calculator/Transforms/ZCalcPointHistory.h"

class ZCalcFunctionTransformWHP : public ZCalcFunctionBaseTransform
{
public:
    using ZCalcFunctionBaseTransform::ZCalcFunctionBaseTransform;

    bool IsStateful() const override { return true; }
    int TransformPoint(int row, const CalcPoint& input, CalcPoint& output) override;
    int TransformWithX(int row, const ZDataValue& x, const CalcPoint& input, CalcPoint& output) override;

protected:
    // One row in order; the output starts as a copy of the input. The form
    // with the row's independent value x forwards to Process unless a member
    // needs it.
    virtual int ProcessWithX(const ZDataValue& x, const CalcPoint& input, CalcPoint& output);
    virtual int Process(const CalcPoint& input, CalcPoint& output) = 0;
    // Back to the state before row 0; clears the history.
    virtual void Reset() { m_history.Clear(); }

    ZCalcPointHistory m_history;

private:
    // Row 0 resets; false for a row out of order.
    bool Advance(int row);

    int m_nextRow = 0;
};
