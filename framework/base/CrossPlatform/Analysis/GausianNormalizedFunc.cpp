/*
 * Computes a bell curve on the baseline v[1]; for positive v[2] the area above that baseline is 1.
 */
#include "Analysis/GausianNormalizedFunc.h"

#include <cmath>

double GausianNormalizedFunc::Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const
{
    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = params[i].value;
    const double d = x - v[0];
    return 1.0 / (std::sqrt(2.0 * M_PI) * v[2]) * std::exp(-d * d / (v[2] * v[2] * 2.0)) + v[1];
}
