#pragma once

// previous(n, column) and diff(n, column): the value n rows back, or the
// difference of the row's value and that one. The first n rows yield no point.

#include "Calculator/Transforms/ZCalcFunctionTransformWHP.h"

class ZCalcPreviousTransform : public ZCalcFunctionTransformWHP
{
public:
    ZCalcPreviousTransform(int rows, bool difference);

    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override;

protected:
    int Process(const CalcPoint& input, CalcPoint& output) override;

private:
    const int m_rows;
    const bool m_difference;
};
