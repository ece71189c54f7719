#pragma once

#include <QUuid>

#include <cstdint>

namespace ZCalculationSupport {
class ICalculationExpression;
}

namespace ZData {

// The side that calculated sources (calculated columns, model ranges,
// immediate calculations) share with the calculator that binds their
// expressions. GUI thread.
class ICommonCalculationSource
{
public:
    virtual ~ICommonCalculationSource() = default;

    // The source shows the expression's result (it follows the expression's
    // events, reads its check results and bindings, and registers the jobs
    // that evaluate it on another thread); with null it lets the expression it
    // holds go, stopping those jobs first. rebuild computes the source again,
    // keep keeps edited and stored results.
    virtual void SetExpression(ZCalculationSupport::ICalculationExpression* expression, bool rebuild,
                               bool keep) = 0;
    virtual ZCalculationSupport::ICalculationExpression* GetExpression() const = 0;
    // Hands the result over to the source of another EUID.
    virtual void TransferResult(const QUuid& euid, int32_t option) = 0;
    // The expression changed (null: the one the source holds); the source
    // reads it again.
    virtual void NotifyExpressionChanged(ZCalculationSupport::ICalculationExpression* expression) = 0;
    // Computes the result again.
    virtual void RequestRecalculation() = 0;
    // Whether the source shows a valid result.
    virtual void SetResultValid(bool valid) = 0;
    // Announces that the source is about to be replaced by the other source
    // of the new type.
    virtual void RaiseSourceTypeChanging(const QUuid& otherSourceId, int32_t newType) = 0;
    virtual void RaiseCalculationUpdated() = 0;

    // The flag the calculator keeps on the source: an immediate calculation
    // that has it is listed with the calculations, one without it with the
    // immediate calculations.
    virtual void SetCalculationFlag(bool flag) = 0;
    virtual bool GetCalculationFlag() const = 0;
};

} // namespace ZData
