#pragma once

#include "DataStore/Contracts/CurveFitParams.h"

#include <QVector>

namespace ZData {

// Fit type codes; the names are the enumeration's texts.
enum CurveFitType
{
    POLYNOMIAL = 0,
    POWER = 1,
    INVERSE = 2,
    INVERSE_SQUARE = 3,
    INVERSE_NTH = 4,
    EXPONENTIAL = 5,
    EXPONENTIAL_BASE_10 = 6,
    EXPONENTIAL_NATURAL = 7,
    INVERSE_EXPONENTIAL = 8,
    LOG = 9,
    LOG_BASE_10 = 10,
    LOG_NATURAL = 11,
    SINE = 12,
    GAUSSIAN = 13,
    GAUSSIAN_NORMALIZED = 14,
    SINE_DAMPED = 15,
    USER = 16,
    COSINE_SQUARED = 17,
    CurveFitTypeCount = 18
};

// One curve-fit model: y = f(x; p0, p1, ...). A model keeps no parameter
// values; every evaluation is given them. Evaluation is pure and may run on
// the fit's worker thread; the term count and weighted flag are set on the
// GUI thread before a fit starts. No domain checks: a logarithm of a
// non-positive number or a division by zero gives the IEEE result.
class IDataCurveFitFunction
{
public:
    virtual ~IDataCurveFitFunction() = default;

    virtual int GetType() const = 0;
    // Uses the value of the first GetParameterCount records.
    virtual double Evaluate(double x, const QVector<CurveFit::Params>& params) const = 0;
    virtual int GetParameterCount() const = 0;
    virtual void SetTermCount(int count) { (void)count; }
    virtual int GetTermCount() const { return 0; }
    virtual void SetWeighted(bool weighted) { (void)weighted; }
    virtual bool IsWeighted() const { return false; }
};

} // namespace ZData
