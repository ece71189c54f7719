/*
 * Computes an exponential whose base v[4] is a parameter; a negative base with fractional exponent
 * gives NaN.
 */
#include "Analysis/ExponentialFunc.h"

#include <cmath>

double ExponentialFunc::Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const
{
    double v[5];
    for (int i = 0; i < 5; ++i)
        v[i] = params[i].value;
    return v[1] * std::pow(v[4], v[2] * (x - v[3])) + v[0];
}
