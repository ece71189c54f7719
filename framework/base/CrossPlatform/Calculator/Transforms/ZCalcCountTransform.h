#pragma once

// count(column): the number of rows so far (1 at row 0), whatever the values.

#include "Calculator/Transforms/ZCalcFunctionTransformWD.h"

class ZCalcCountTransform : public ZCalcFunctionTransformWD
{
public:
    ZCalcCountTransform() : ZCalcFunctionTransformWD(38) {}

    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override
    {
        return std::make_unique<ZCalcCountTransform>();
    }

protected:
    int Accumulate(const CalcPoint& input, CalcPoint& output) override;
    int AccumulatePoints(int count, const CalcPointRows& input, CalcPointRowsOutput& output) override;
    void Reset() override;

private:
    qint64 m_count = 0;
};
