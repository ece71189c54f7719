#pragma once

#include "Analysis/IDataCurveFitFunction.h"

// The fit model y = p1 / (x - p2)^2 + p0.
class InverseSquareFunc : public ZData::IDataCurveFitFunction
{
public:
    int GetType() const override { return ZData::INVERSE_SQUARE; }
    double Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const override;
    int GetParameterCount() const override { return 3; }
};
