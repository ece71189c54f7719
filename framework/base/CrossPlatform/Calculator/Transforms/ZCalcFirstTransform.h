#pragma once

// first(column): the value of row 0 at every row. Any row may be asked once
// row 0 was seen; asking row 0 again starts over.

#include "Calculator/Transforms/ZCalcFunctionTransformWD.h"

class ZCalcFirstTransform : public ZCalcFunctionTransformWD
{
public:
    ZCalcFirstTransform() : ZCalcFunctionTransformWD(42) {}

    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override
    {
        return std::make_unique<ZCalcFirstTransform>();
    }
    bool GetRestartRow(int row, int& restartRow) const override;
    int TransformPoint(int row, const CalcPoint& input, CalcPoint& output) override;
    // Point by point: the rows need not follow each other.
    int TransformPoints(int row, int count, const CalcPointRows& input, CalcPointRowsOutput& output) override
    {
        return TransformEachPoint(row, count, input, output);
    }

protected:
    int Accumulate(const CalcPoint& input, CalcPoint& output) override;
    void Reset() override { m_first.Clear(); }

private:
    ZDataValue m_first;
};
