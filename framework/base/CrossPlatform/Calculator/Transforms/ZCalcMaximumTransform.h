#pragma once

// max(column): the greatest real value so far; 0 until the first real value.

#include "Calculator/Transforms/ZCalcFunctionTransformWD.h"

class ZCalcMaximumTransform : public ZCalcFunctionTransformWD
{
public:
    ZCalcMaximumTransform() : ZCalcFunctionTransformWD(35) {}

    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override
    {
        return std::make_unique<ZCalcMaximumTransform>();
    }

protected:
    int Accumulate(const CalcPoint& input, CalcPoint& output) override;
    int AccumulatePoints(int count, const CalcPointRows& input, CalcPointRowsOutput& output) override;
    void Reset() override;

private:
    ZDataValue m_held;
};
