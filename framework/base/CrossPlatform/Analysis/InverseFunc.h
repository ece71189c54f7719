#pragma once

#include "Analysis/IDataCurveFitFunction.h"

// The fit model y = p1 / (x - p2) + p0.
class InverseFunc : public ZData::IDataCurveFitFunction
{
public:
    int GetType() const override { return ZData::INVERSE; }
    double Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const override;
    int GetParameterCount() const override { return 3; }
};
