/*
 * Evaluates an inverse power; a non-integer p3 makes std::pow give NaN for x below p2.
 */
#include "Analysis/InverseNthFunc.h"

#include <cmath>

double InverseNthFunc::Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const
{
    double v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = params[i].value;
    return v[1] / std::pow(x - v[2], v[3]) + v[0];
}
