#pragma once

#include "Analysis/IDataCurveFitFunction.h"

namespace ZCalculationSupport {
class IUserCurveFitExpression;
}

namespace ZData {

// A model whose formula the user typed; its owner edits the expression
// through the calculator's own interfaces.
class IDataUserCurveFitFunction : public IDataCurveFitFunction
{
public:
    // May be null (no calculator).
    virtual ZCalculationSupport::IUserCurveFitExpression* GetExpression() const = 0;
};

} // namespace ZData
