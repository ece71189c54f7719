#pragma once

// avgfilter(n, column): one point per block of n consecutive rows (blocks do
// not overlap), the mean of the block's values placed midway between the
// independent values of its first and last row.

#include "Calculator/Transforms/ZCalcFunctionTransformWHP.h"

class ZCalcAverageFilterTransform : public ZCalcFunctionTransformWHP
{
public:
    explicit ZCalcAverageFilterTransform(int rows);

    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override;

protected:
    int Process(const CalcPoint& input, CalcPoint& output) override;

private:
    const int m_rows;
};
