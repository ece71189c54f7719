/*
 * Adds sine terms to an offset, reading three parameters per term after p0; without terms p0 alone
 * remains.
 */
#include "Analysis/SineFunc.h"

#include <cmath>

double SineFunc::Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const
{
    double y = params[0].value;
    for (int k = 0; k < m_terms; ++k)
        y += params[3 * k + 1].value * std::sin(x * params[3 * k + 2].value + params[3 * k + 3].value);
    return y;
}
