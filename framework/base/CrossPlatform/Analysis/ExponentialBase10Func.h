#pragma once

#include "Analysis/IDataCurveFitFunction.h"

// The fit model y = p1 10^(p2 x) + p0.
class ExponentialBase10Func : public ZData::IDataCurveFitFunction
{
public:
    int GetType() const override { return ZData::EXPONENTIAL_BASE_10; }
    double Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const override;
    int GetParameterCount() const override { return 3; }
};
