#pragma once

// inrange(low, high, column): 1 where the value lies within [low, high] (with
// the value comparisons' tolerance of 1e-9), else 0; values that are not real
// numbers (NaN among them) pass unchanged.

#include "Calculator/Transforms/ZCalcFunctionTransform.h"

class ZCalcInRangeTransform : public ZCalcFunctionTransform
{
public:
    ZCalcInRangeTransform(double low, double high) : ZCalcFunctionTransform(55), m_low(low), m_high(high) {}

    bool IsPointwise() const override { return true; }
    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override;
    int TransformPoint(int row, const CalcPoint& input, CalcPoint& output) override;
    int TransformPoints(int row, int count, const CalcPointRows& input, CalcPointRowsOutput& output) override;

private:
    const ZDataValue m_low;
    const ZDataValue m_high;
};
