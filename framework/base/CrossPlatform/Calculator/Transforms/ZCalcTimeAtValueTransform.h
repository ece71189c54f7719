#pragma once

// timeAtValue(column, v): the independent value of the rows whose value meets v
// within a relative 1e-5; other rows yield no point.

#include "Calculator/Transforms/ZCalcFunctionTransform.h"

class ZCalcTimeAtValueTransform : public ZCalcFunctionTransform
{
public:
    explicit ZCalcTimeAtValueTransform(double target) : ZCalcFunctionTransform(59), m_target(target) {}

    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override;
    int TransformPoint(int row, const CalcPoint& input, CalcPoint& output) override;

private:
    const double m_target;
};
