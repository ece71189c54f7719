#pragma once

// A curve-fit model whose formula the user typed, as the curve fit uses it:
// the number of its parameters and its value at x. Made and deleted through
// IUserCurveFitExpressionService.

#include "DataStore/Contracts/CurveFitParams.h"

#include <QVector>

namespace ZCalculationSupport {

class IUserCurveFitExpression
{
public:
    virtual ~IUserCurveFitExpression() = default;

    // The formula's parameters, the independent variable included when asked.
    virtual int GetParameterCount(bool includeIndependent) const = 0;
    // The formula at x with the parameter values; false (result untouched)
    // when it has no real value there. Called on the curve fit's worker thread
    // while the GUI thread may edit the formula.
    virtual bool EvaluateExpression(double x, const QVector<ZData::CurveFit::Params>& parameters,
                                    double& result) = 0;
};

} // namespace ZCalculationSupport
