#pragma once

// valueAt(n, column) and timeAt(n, column): row n (counted from 1) yields its
// value or its independent value; every other row yields no point, and so
// does every row when n is not a whole row number.

#include "Calculator/Transforms/ZCalcFunctionTransform.h"

class ZCalcIndexedTransform : public ZCalcFunctionTransform
{
public:
    ZCalcIndexedTransform(double rowNumber, bool time)
        : ZCalcFunctionTransform(time ? 58 : 57), m_rowNumber(rowNumber), m_time(time)
    {
    }

    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override;
    int TransformPoint(int row, const CalcPoint& input, CalcPoint& output) override;

private:
    const double m_rowNumber;
    const bool m_time;
};
