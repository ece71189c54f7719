/*
 * Rises or falls exponentially from p0 at x = p3, approaching p0 + p1 when p2 is positive.
 */
#include "Analysis/InverseExponentialFunc.h"

#include <cmath>

double InverseExponentialFunc::Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const
{
    double v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = params[i].value;
    return v[1] * (1.0 - std::exp(-v[2] * (x - v[3]))) + v[0];
}
