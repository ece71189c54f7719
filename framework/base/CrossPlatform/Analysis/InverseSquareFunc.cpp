/*
 * Evaluates an inverse square, symmetric about x = p2, where the divisor becomes zero.
 */
#include "Analysis/InverseSquareFunc.h"

#include <cmath>

double InverseSquareFunc::Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const
{
    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = params[i].value;
    const double d = x - v[2];
    return v[1] / (d * d) + v[0];
}
