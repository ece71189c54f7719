#pragma once

// chgfilter(d, column): the first row, then only the rows whose value differs
// by more than |d| from the last row that passed (by more than the double
// precision when d is 0).

#include "Calculator/Transforms/ZCalcFunctionTransformWD.h"

class ZCalcChangeFilterTransform : public ZCalcFunctionTransformWD
{
public:
    explicit ZCalcChangeFilterTransform(double change) : ZCalcFunctionTransformWD(51), m_change(change) {}

    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override
    {
        return std::make_unique<ZCalcChangeFilterTransform>(m_change);
    }

protected:
    int Accumulate(const CalcPoint& input, CalcPoint& output) override;
    void Reset() override;

private:
    const double m_change;
    bool m_started = false;
    double m_reference = 0.0;
};
