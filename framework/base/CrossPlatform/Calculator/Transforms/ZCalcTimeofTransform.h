#pragma once

// timeof(column): the independent value of each row as its value.

#include "Calculator/Transforms/ZCalcFunctionTransform.h"

class ZCalcTimeofTransform : public ZCalcFunctionTransform
{
public:
    ZCalcTimeofTransform() : ZCalcFunctionTransform(56) {}

    bool IsPointwise() const override { return true; }
    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override;
    int TransformPoint(int row, const CalcPoint& input, CalcPoint& output) override;
};
