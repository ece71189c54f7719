#pragma once

#include "Analysis/IDataCurveFitFunction.h"

// The fit model y = p1 e^(-p2 x) + p0.
class ExponentialNaturalFunc : public ZData::IDataCurveFitFunction
{
public:
    int GetType() const override { return ZData::EXPONENTIAL_NATURAL; }
    double Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const override;
    int GetParameterCount() const override { return 3; }
};
