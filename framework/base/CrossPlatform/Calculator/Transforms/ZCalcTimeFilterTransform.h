#pragma once

// timefilter(start, column): the rows from the independent value `start` on
// (within the comparisons' tolerance), with their independent value moved to
// start at 0; earlier rows yield no point.

#include "Calculator/Transforms/ZCalcFunctionTransform.h"

class ZCalcTimeFilterTransform : public ZCalcFunctionTransform
{
public:
    explicit ZCalcTimeFilterTransform(double start) : ZCalcFunctionTransform(52), m_start(start) {}

    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override;
    int TransformPoint(int row, const CalcPoint& input, CalcPoint& output) override;

private:
    const ZDataValue m_start;
};
