#pragma once

#include "Analysis/IDataCurveFitFunction.h"

// The fit model y = p0 log10(p1 (x - p2)) + p3.
class LogBase10Func : public ZData::IDataCurveFitFunction
{
public:
    int GetType() const override { return ZData::LOG_BASE_10; }
    double Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const override;
    int GetParameterCount() const override { return 4; }
};
