#pragma once

// integral(column, x): the running trapezoid area of the column over x (the
// second argument, or the row's independent value). Row 0 yields no point;
// each later point sits midway between two rows' independent values.

#include "Calculator/Transforms/ZCalcFunctionTransformWHP.h"

class ZCalcIntegralTransform : public ZCalcFunctionTransformWHP
{
public:
    ZCalcIntegralTransform();

    bool UsesIndependentValue() const override { return true; }
    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override;

protected:
    int ProcessWithX(const ZDataValue& x, const CalcPoint& input, CalcPoint& output) override;
    int Process(const CalcPoint& input, CalcPoint& output) override;
    void Reset() override;

private:
    ZDataValue m_area = ZDataValue(0.0);
};
