/*
 * Evaluates a hyperbola with its pole at x = p2, where the division has no finite result.
 */
#include "Analysis/InverseFunc.h"

#include <cmath>

double InverseFunc::Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const
{
    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = params[i].value;
    return v[1] / (x - v[2]) + v[0];
}
