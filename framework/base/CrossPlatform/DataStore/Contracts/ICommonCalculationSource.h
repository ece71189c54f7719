#pragma once

namespace ZData {

// The side that calculated sources (calculated columns, model ranges,
// immediate calculations) share with the calculator that binds their
// expressions.
class ICommonCalculationSource
{
public:
    virtual ~ICommonCalculationSource() = default;

    // The flag the calculator keeps on the source: an immediate calculation
    // that has it is listed with the calculations, one without it with the
    // immediate calculations.
    virtual bool GetCalculationFlag() const = 0;
};

} // namespace ZData
