#pragma once

#include "DataStore/Contracts/ICommonCalculationSource.h"
#include "DataStore/Contracts/IDataMeasurement.h"

#include <cstdint>

namespace ZData {

// A calculated column (type 1007): a measurement whose values its expression
// computes, run by run, on calculation threads. GUI thread.
class ICalculationMeasurement : public IDataMeasurement, public ICommonCalculationSource
{
public:
    ~ICalculationMeasurement() override = default;

    // Computes the column again (keep: what is computed may stay until replaced).
    virtual void Recalculate(bool keep) = 0;
    // Stops the column's calculation jobs, drops those pending and returns
    // when none runs any more, without a time limit (a job cut off would
    // still read an expression that is about to change).
    virtual void StopCalculation() = 0;
    virtual void SetCalculationOption(int32_t option) = 0;
    // A property of the column by its code (the calculator asks for 13).
    virtual int32_t QueryProperty(int32_t code) const = 0;
};

} // namespace ZData
