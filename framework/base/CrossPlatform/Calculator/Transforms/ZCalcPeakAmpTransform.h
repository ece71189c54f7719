#pragma once

// peakamp(T, column): half the spread between the highest and the lowest value
// of each stretch of at least T in the independent value; rows inside a
// stretch yield no point.

#include "Calculator/Transforms/ZCalcFunctionTransformWD.h"

class ZCalcPeakAmpTransform : public ZCalcFunctionTransformWD
{
public:
    explicit ZCalcPeakAmpTransform(double interval) : ZCalcFunctionTransformWD(46), m_interval(interval) {}

    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override
    {
        return std::make_unique<ZCalcPeakAmpTransform>(m_interval);
    }

protected:
    int Accumulate(const CalcPoint& input, CalcPoint& output) override;
    void Reset() override;

private:
    const double m_interval;
    double m_low = 0.0;
    double m_high = 0.0;
    double m_lastReport = 0.0;
};
