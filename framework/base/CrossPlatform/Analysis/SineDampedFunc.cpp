/*
 * Evaluates a damped sine whose envelope is measured from x = 0, where it gives p0 sin(p3) + p4.
 */
#include "Analysis/SineDampedFunc.h"

#include <cmath>

double SineDampedFunc::Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const
{
    double v[5];
    for (int i = 0; i < 5; ++i)
        v[i] = params[i].value;
    return v[0] * std::exp(-v[1] * x) * std::sin(v[2] * x + v[3]) + v[4];
}
