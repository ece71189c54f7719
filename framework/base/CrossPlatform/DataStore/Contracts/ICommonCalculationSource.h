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

    // Binds the source to the expression (null: lets the bound one go);
    // rebuild computes the source again, keep keeps edited and stored results.
    virtual void SetExpression(ZCalculationSupport::ICalculationExpression* expression, bool rebuild,
                               bool keep) = 0;
    virtual ZCalculationSupport::ICalculationExpression* GetExpression() const = 0;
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
