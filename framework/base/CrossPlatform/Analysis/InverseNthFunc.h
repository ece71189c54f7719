#pragma once

#include "Analysis/IDataCurveFitFunction.h"

// The fit model y = p1 / (x - p2)^p3 + p0.
class InverseNthFunc : public ZData::IDataCurveFitFunction
{
public:
    int GetType() const override { return ZData::INVERSE_NTH; }
    double Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const override;
    int GetParameterCount() const override { return 4; }
};
