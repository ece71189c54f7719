/*
 * Computes a base-10 exponential with offset; x = 2 with parameters 1, 3, 0.5 gives 31.
 */
#include "Analysis/ExponentialBase10Func.h"

#include <cmath>

double ExponentialBase10Func::Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const
{
    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = params[i].value;
    return v[1] * std::pow(10.0, v[2] * x) + v[0];
}
