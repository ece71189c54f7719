#pragma once

#include "Analysis/IDataCurveFitFunction.h"

// The fit model y = p1 ln(p2 (x - p3)) / ln(p4) + p0.
class LogFunc : public ZData::IDataCurveFitFunction
{
public:
    int GetType() const override { return ZData::LOG; }
    double Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const override;
    int GetParameterCount() const override { return 5; }
};
