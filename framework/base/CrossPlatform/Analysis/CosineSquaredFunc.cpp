/*
 * Computes a squared cosine plus offset from four parameters; v[2] * x + v[3] is in radians.
 */
#include "Analysis/CosineSquaredFunc.h"

#include <cmath>

double CosineSquaredFunc::Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const
{
    double v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = params[i].value;
    return v[1] * std::pow(std::cos(v[2] * x + v[3]), 2) + v[0];
}
