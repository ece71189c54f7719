/*
 * Evaluates a logarithm to base p4 by change of base; p4 = 1 makes the divisor zero.
 */
#include "Analysis/LogFunc.h"

#include <cmath>

double LogFunc::Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const
{
    double v[5];
    for (int i = 0; i < 5; ++i)
        v[i] = params[i].value;
    return std::log(v[2] * (x - v[3])) * v[1] / std::log(v[4]) + v[0];
}
