#pragma once

// min(column): the least real value so far; 0 until the first real value.

#include "Calculator/Transforms/ZCalcFunctionTransformWD.h"

class ZCalcMinimumTransform : public ZCalcFunctionTransformWD
{
public:
    ZCalcMinimumTransform() : ZCalcFunctionTransformWD(34) {}

    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override
    {
        return std::make_unique<ZCalcMinimumTransform>();
    }

protected:
    int Accumulate(const CalcPoint& input, CalcPoint& output) override;
    int AccumulatePoints(int count, const CalcPointRows& input, CalcPointRowsOutput& output) override;
    void Reset() override;

private:
    ZDataValue m_held;
};
