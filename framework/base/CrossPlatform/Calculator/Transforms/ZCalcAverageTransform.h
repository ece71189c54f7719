#pragma once

// avg(column): the mean of the rows so far, (y0 + ... + yi) / (i + 1); the
// value at a column's last row is the mean of the whole column. One empty value
// empties every later mean, one NaN makes it NaN.

#include "Calculator/Transforms/ZCalcFunctionTransformWD.h"

class ZCalcAverageTransform : public ZCalcFunctionTransformWD
{
public:
    ZCalcAverageTransform() : ZCalcFunctionTransformWD(36) {}

    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override
    {
        return std::make_unique<ZCalcAverageTransform>();
    }

    bool SharesPointsWith(const ZCalcFunctionBaseTransform& other) const override;
    void CopyStateFrom(const ZCalcFunctionBaseTransform& other) override;

protected:
    int Accumulate(const CalcPoint& input, CalcPoint& output) override;
    int AccumulatePoints(int count, const CalcPointRows& input, CalcPointRowsOutput& output) override;
    void Reset() override;

private:
    qint64 m_count = 0;
    ZDataValue m_sum = ZDataValue(0.0);
};
