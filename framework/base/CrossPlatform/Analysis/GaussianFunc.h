#pragma once

#include "Analysis/IDataCurveFitFunction.h"

// The fit model y = p0 e^((x - p1)^2 / (-2 p2^2)) + p3.
class GaussianFunc : public ZData::IDataCurveFitFunction
{
public:
    int GetType() const override { return ZData::GAUSSIAN; }
    double Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const override;
    int GetParameterCount() const override { return 4; }
};
