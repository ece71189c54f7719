#pragma once

#include "Analysis/IDataCurveFitFunction.h"

// The fit model y = e^(-(x - p0)^2 / (2 p2^2)) / (sqrt(2 pi) p2) + p1.
class GausianNormalizedFunc : public ZData::IDataCurveFitFunction
{
public:
    int GetType() const override { return ZData::GAUSSIAN_NORMALIZED; }
    double Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const override;
    int GetParameterCount() const override { return 3; }
};
