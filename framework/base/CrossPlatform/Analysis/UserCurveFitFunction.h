#pragma once

#include "Analysis/IDataUserCurveFitFunction.h"

namespace ZCalculationSupport {
class IUserCurveFitExpressionService;
}

// The user model: evaluates a formula of the calculator. It asks the
// calculator's expression service for its own expression when made and gives
// it back when deleted; without a service it has no parameters and gives 0.
class UserCurveFitFunction : public ZData::IDataUserCurveFitFunction
{
public:
    // The service (may be null) must outlive the model. GUI thread.
    explicit UserCurveFitFunction(ZCalculationSupport::IUserCurveFitExpressionService* service);
    ~UserCurveFitFunction() override;
    UserCurveFitFunction(const UserCurveFitFunction&) = delete;
    UserCurveFitFunction& operator=(const UserCurveFitFunction&) = delete;

    int GetType() const override { return ZData::USER; }
    // The formula at x; 0.0 when it has no finite real value there.
    double Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const override;
    // The fit parameters of the formula, without the independent variable:
    // x is not something the fit may vary.
    int GetParameterCount() const override;
    ZCalculationSupport::IUserCurveFitExpression* GetExpression() const override { return m_expression; }

private:
    ZCalculationSupport::IUserCurveFitExpressionService* m_service;
    ZCalculationSupport::IUserCurveFitExpression* m_expression = nullptr;
};
