/*
 * Sums the powers of x; std::pow(x, 0) is 1, so the constant term also holds at x = 0.
 */
#include "Analysis/PolynomialFunc.h"

#include <cmath>

double PolynomialFunc::Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const
{
    double sum = 0.0;
    for (int k = 0; k < m_terms; ++k) {
        const double term = k == 2 ? x * x : std::pow(x, k);
        sum += term * params[k].value;
    }
    return sum;
}
