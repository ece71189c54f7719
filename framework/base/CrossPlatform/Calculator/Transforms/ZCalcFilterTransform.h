#pragma once

// filter(low, high, column) and limit(low, high, column): a value outside
// [low, high] is dropped (filter, no point for the row) or clamped to the bound
// it crossed (limit). Values inside, NaN and values that are not real numbers
// pass.

#include "Calculator/Transforms/ZCalcFunctionTransform.h"

class ZCalcFilterTransform : public ZCalcFunctionTransform
{
public:
    ZCalcFilterTransform(double low, double high, bool dropping)
        : ZCalcFunctionTransform(dropping ? 48 : 47), m_low(low), m_high(high), m_dropping(dropping)
    {
    }

    bool IsPointwise() const override { return !m_dropping; }
    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override;
    int TransformPoint(int row, const CalcPoint& input, CalcPoint& output) override;
    int TransformPoints(int row, int count, const CalcPointRows& input, CalcPointRowsOutput& output) override;

private:
    const ZDataValue m_low;
    const ZDataValue m_high;
    const bool m_dropping;
};
