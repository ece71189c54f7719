/*
 * Computes a natural exponential; the minus sign makes a positive v[2] decay towards v[0] as x
 * grows.
 */
#include "Analysis/ExponentialNaturalFunc.h"

#include <cmath>

double ExponentialNaturalFunc::Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const
{
    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = params[i].value;
    return v[1] * std::exp(-v[2] * x) + v[0];
}
