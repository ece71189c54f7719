/*
 * Evaluates a scaled decimal logarithm, finite where p1 (x - p2) is a positive finite number.
 */
#include "Analysis/LogBase10Func.h"

#include <cmath>

double LogBase10Func::Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const
{
    double v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = params[i].value;
    return v[0] * std::log10(v[1] * (x - v[2])) + v[3];
}
