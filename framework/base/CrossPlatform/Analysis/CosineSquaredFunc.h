#pragma once

#include "Analysis/IDataCurveFitFunction.h"

// The fit model y = p1 cos(p2 x + p3)^2 + p0.
class CosineSquaredFunc : public ZData::IDataCurveFitFunction
{
public:
    int GetType() const override { return ZData::COSINE_SQUARED; }
    double Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const override;
    int GetParameterCount() const override { return 4; }
};
