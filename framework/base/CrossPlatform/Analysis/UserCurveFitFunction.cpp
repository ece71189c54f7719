/*
 * Presents a calculator expression as a fit model. Evaluate and GetParameterCount test the
 * expression pointer rather than the service, so a service that returns no expression is treated
 * like no service at all.
 */
#include "Analysis/UserCurveFitFunction.h"

#include "DataStore/Contracts/IUserCurveFitExpression.h"
#include "DataStore/Contracts/IUserCurveFitExpressionService.h"

UserCurveFitFunction::UserCurveFitFunction(ZCalculationSupport::IUserCurveFitExpressionService* service)
    : m_service(service)
{
    if (m_service)
        m_expression = m_service->CreateUserCurveFitExpression();
}

UserCurveFitFunction::~UserCurveFitFunction()
{
    if (m_service && m_expression)
        m_service->DeleteUserCurveFitExpression(m_expression);
}

double UserCurveFitFunction::Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const
{
    if (!m_expression)
        return 0.0;
    double result = 0.0;
    // A failed evaluation yields 0.0 whatever the expression has written to result.
    if (!m_expression->EvaluateExpression(x, params, result))
        return 0.0;
    return result;
}

int UserCurveFitFunction::GetParameterCount() const
{
    return m_expression ? m_expression->GetParameterCount(false) : 0;
}
