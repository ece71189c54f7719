#pragma once

#include "DataStore/Values/ZPhysicalQuantity.h"

// The rate at which a sensor samples, held as a period (a time unit) or as a
// frequency (a frequency unit). Converts between the units of its kind through
// a fixed table: seconds to every unit, the other time units back to seconds,
// hertz to seconds, microseconds and the larger frequency units, and those back
// to hertz. There is no chaining through seconds: milliseconds do not convert to
// minutes, nor kilohertz to megahertz.
class SamplingRate : public ZPhysicalQuantity
{
public:
    using ZPhysicalQuantity::ZPhysicalQuantity;
    SamplingRate() = default;
    explicit SamplingRate(const ZPhysicalQuantity& quantity) : ZPhysicalQuantity(quantity) {}

    // The rate that stands for "no rate chosen": value 0 with no unit (-1).
    static const SamplingRate& Undefined();

    // Converts the value into the given unit when the table holds the pair
    // (current unit, target unit): the value becomes a real number in that
    // unit and valid. Otherwise false and nothing changes. An imaginary value
    // converts as NaN.
    bool ConvertTo(ZData::UnitType unit);
    // A copy converted to seconds (256) or hertz (7936); left as it is when
    // the table has no entry for its unit.
    static SamplingRate InSeconds(const ZPhysicalQuantity& quantity);
    static SamplingRate InHertz(const ZPhysicalQuantity& quantity);

    // Both periods in seconds are equal within 2.220446049250313e-16; a rate
    // that does not convert is compared by its number as it stands.
    bool IsSamePeriod(const SamplingRate& other) const;

    // The number with six decimals, a blank and the unit's English name.
    QString ToString() const override;
    // "{Value: 0.05, UnitType: 256}": the number in its shortest general form.
    QString DebugText() const override;
};
