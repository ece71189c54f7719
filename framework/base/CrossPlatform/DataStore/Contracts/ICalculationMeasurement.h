#pragma once

#include "DataStore/Contracts/ICommonCalculationSource.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Values/ZDataToken.h"

#include <QList>
#include <QString>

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
    // Stops the column's calculation threads and drops their pending jobs,
    // then those of the hidden calculated columns it reads.
    virtual void StopCalculation() = 0;
    virtual void RestartCalculation() = 0;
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
