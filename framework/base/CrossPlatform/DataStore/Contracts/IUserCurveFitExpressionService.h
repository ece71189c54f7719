#pragma once

// Where the curve fit gets its user formulas: the calculation manager, which
// keeps every formula it made and deletes those left at its reset. GUI thread.

namespace ZCalculationSupport {

class IUserCurveFitExpression;

class IUserCurveFitExpressionService
{
public:
    virtual ~IUserCurveFitExpressionService() = default;
    virtual IUserCurveFitExpression* CreateUserCurveFitExpression() = 0;
    // Null, or an expression this service did not make, does nothing.
    virtual void DeleteUserCurveFitExpression(IUserCurveFitExpression* expression) = 0;
};

} // namespace ZCalculationSupport
