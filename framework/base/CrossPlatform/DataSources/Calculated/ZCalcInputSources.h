#pragma once

#include "DataStore/Values/ZDataToken.h"

#include <QList>

class ZCalculationMeasurement;

// What a calculated column tells of the columns its expression reads:
// whether they are all ready on hardware (with evenly spaced data sets
// where the expression names one), the fastest rate among them, the tokens
// of the measurements under it (through other calculated columns, or only
// sensors), and stopping the hidden calculated columns it stands on.
// GUI thread.
class ZCalcInputSources
{
public:
    explicit ZCalcInputSources(const ZCalculationMeasurement& column) : m_column(column) {}

    bool IsHardwareReady() const;
    // 0 when an input or its named data set is missing.
    double GetHardwareRate() const;
    // Adds the inputs' tokens that tokens does not hold yet.
    void CollectTokens(bool throughCalculations, bool sensorsOnly, QList<ZDataToken>& tokens) const;
    // Stops the calculations of the hidden calculated columns among the inputs.
    void StopHiddenCalculations() const;

private:
    const ZCalculationMeasurement& m_column;
};
