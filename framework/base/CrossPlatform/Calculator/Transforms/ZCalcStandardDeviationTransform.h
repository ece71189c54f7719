#pragma once

// stddev(column): the sample standard deviation of the rows so far; 0 for the
// first row.

#include "Calculator/Transforms/ZCalcFunctionTransformWD.h"

class ZCalcStandardDeviationTransform : public ZCalcFunctionTransformWD
{
public:
    ZCalcStandardDeviationTransform() : ZCalcFunctionTransformWD(37) {}

    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override
    {
        return std::make_unique<ZCalcStandardDeviationTransform>();
    }

protected:
    int Accumulate(const CalcPoint& input, CalcPoint& output) override;
    void Reset() override;

private:
    qint64 m_count = 0;
    ZDataValue m_sum = ZDataValue(0.0);
    ZDataValue m_sumOfSquares = ZDataValue(0.0);
};
