#pragma once

#include "Analysis/IDataCurveFitFunction.h"

// The fit model y = p0 e^(-p1 x) sin(p2 x + p3) + p4.
class SineDampedFunc : public ZData::IDataCurveFitFunction
{
public:
    int GetType() const override { return ZData::SINE_DAMPED; }
    double Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const override;
    int GetParameterCount() const override { return 5; }
};
