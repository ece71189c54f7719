#pragma once

// sum(column): the running sum. An empty value empties the sum for the rest of
// the run; an imaginary value is passed over while the sum is real.

#include "Calculator/Transforms/ZCalcFunctionTransformWD.h"

class ZCalcSumTransform : public ZCalcFunctionTransformWD
{
public:
    ZCalcSumTransform() : ZCalcFunctionTransformWD(39) {}

    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override
    {
        return std::make_unique<ZCalcSumTransform>();
    }

protected:
    int Accumulate(const CalcPoint& input, CalcPoint& output) override;
    int AccumulatePoints(int count, const CalcPointRows& input, CalcPointRowsOutput& output) override;
    void Reset() override;

private:
    ZDataValue m_sum = ZDataValue(0.0);
};
