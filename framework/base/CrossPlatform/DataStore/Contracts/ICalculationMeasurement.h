#pragma once

#include "DataStore/Contracts/ICommonCalculationSource.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Values/ZDataToken.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace ZData {

// A calculated column (type 1007): a measurement whose values its expression
// computes, run by run, on calculation threads. GUI thread.
class ICalculationMeasurement : public IDataMeasurement, public ICommonCalculationSource
{
public:
    ~ICalculationMeasurement() override = default;

    // The tokens of the measurements the expression reads, through calculated
    // inputs when asked, sensor columns only when asked; no token twice.
    virtual void GetInputMeasurementTokens(bool throughCalculations, bool sensorsOnly,
                                           QList<ZDataToken>& tokens) = 0;
    // Computes the column again (keep: edited and stored results stay).
    virtual void Recalculate(bool keep) = 0;
    // Stops the column's calculation jobs, drops those pending and returns
    // when none runs any more, without a time limit (a job cut off would
    // still read an expression that is about to change), then does the same
    // for the hidden calculated columns it reads.
    virtual void StopCalculation() = 0;
    virtual void RestartCalculation() = 0;
    virtual void SetCalculationOption(int32_t option) = 0;
    // A property of the column by its code (the calculator asks for 13).
    virtual int32_t QueryProperty(int32_t code) const = 0;
    // A bundle that rebuilds its inputs brackets the rebuild with these.
    virtual void BeginInputUpdate() = 0;
    virtual void EndInputUpdate() = 0;
    // The first run bundle's description, for diagnostics.
    virtual void DescribeFirstRunBundle(QString* text) = 0;

    ZEvent<ICommonCalculationSource&> ExpressionAssigned;
    ZEvent<ICommonCalculationSource&> CalculationUpdated;
    ZEvent<ICalculationMeasurement&> CalculationChanged;
};

} // namespace ZData
