#pragma once

#include "DataStore/Values/ZPhysicalQuantity.h"

// The rate at which a sensor samples, held as a period (a time unit) or as a
// frequency (a frequency unit).
class SamplingRate : public ZPhysicalQuantity
{
public:
    using ZPhysicalQuantity::ZPhysicalQuantity;
    SamplingRate() = default;

    // The number with six decimals, a blank and the unit's English name.
    QString ToString() const override;
    // "{Value: 0.05, UnitType: 256}": the number in its shortest general form.
    QString DebugText() const override;
};
