#pragma once

#include "Analysis/IDataCurveFitFunction.h"

// The fit model y = p1 p4^(p2 (x - p3)) + p0.
class ExponentialFunc : public ZData::IDataCurveFitFunction
{
public:
    int GetType() const override { return ZData::EXPONENTIAL; }
    double Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const override;
    int GetParameterCount() const override { return 5; }
};
