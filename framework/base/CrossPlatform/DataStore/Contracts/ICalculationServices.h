#pragma once

// What the calculation manager tells the data sources about the columns its
// scopes know: registered with the repository while the manager lives (the
// repository hands it out, null while none is registered). GUI thread.

#include <QUuid>

#include <cstdint>

namespace ZCalculationSupport {

class IUserCurveFitExpressionService;

class ICalculationServices
{
public:
    virtual ~ICalculationServices() = default;

    // Where the curve fit gets its user formulas (the manager itself); null
    // from services that make none.
    virtual IUserCurveFitExpressionService* GetUserCurveFitExpressionService() { return nullptr; }

    // Asks the scopes in order; true from the first that knows the source.
    virtual bool DescribeSource(const QUuid& source, int32_t& type, int32_t& dataSetCount,
                                bool& tracksRuns) const = 0;
    // One of the scopes holds the source.
    virtual bool IsSourceHeld(const QUuid& source) const = 0;
};

} // namespace ZCalculationSupport
