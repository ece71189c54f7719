/*
 * Computes a Gaussian; the -2.0 supplies the exponent's minus sign, so x = v[1] gives v[0] + v[3].
 */
#include "Analysis/GaussianFunc.h"

#include <cmath>

double GaussianFunc::Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const
{
    double v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = params[i].value;
    const double d = x - v[1];
    return v[0] * std::exp(d * d / (v[2] * v[2] * -2.0)) + v[3];
}
