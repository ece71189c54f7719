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

    // The relative tolerance within which two periods are one: rates are
    // saved with six significant digits (a relative rounding of at most
    // 5e-6), and the nearest standard rates lie 25 % apart.
    static constexpr double PeriodTolerance = 1e-5;

    // Compares the periods in seconds: 0 when they differ by no more than
    // PeriodTolerance of the larger, -1 when this rate is faster (its period
    // shorter), +1 when it is slower or the two cannot be ordered (a NaN or
    // imaginary value). A rate that does not convert is compared by its
    // number as it stands.
    int ComparePeriod(const SamplingRate& other) const;
    bool IsSamePeriod(const SamplingRate& other) const { return ComparePeriod(other) == 0; }
    // Its period is longer than the other's (NaN counts as slower).
    bool IsSlowerThan(const SamplingRate& other) const { return ComparePeriod(other) > 0; }
    // Its period is shorter than the other's.
    bool IsFasterThan(const SamplingRate& other) const { return ComparePeriod(other) < 0; }

    // The number with six decimals, a blank and the unit's English name.
    QString ToString() const override;
    // "{Value: 0.05, UnitType: 256}": the number in its shortest general form.
    QString DebugText() const override;
};
