#pragma once

// derivative(span, column, x): the slope of the column over x by the
// derivative engine's averaging algorithm over `span` rows (not centred). The
// first span - 1 rows yield no point; each point sits midway between the
// independent values of the oldest and the newest row of its window.

#include "Calculator/Transforms/ZCalcFunctionTransformWHP.h"
#include "Foundation/Numerics/ZDerivativeEngine.h"

class ZCalcDerivativeTransform : public ZCalcFunctionTransformWHP
{
public:
    explicit ZCalcDerivativeTransform(int span);

    bool UsesIndependentValue() const override { return true; }
    std::unique_ptr<ZCalcFunctionBaseTransform> Clone() const override;
    // The span the engine works with (the request kept within its limits).
    int GetSpan() const { return m_engine.GetSpan(); }

protected:
    int ProcessWithX(const ZDataValue& x, const CalcPoint& input, CalcPoint& output) override;
    int Process(const CalcPoint& input, CalcPoint& output) override;
    void Reset() override;

private:
    const int m_requestedSpan;
    ZDerivativeEngine m_engine;
};
