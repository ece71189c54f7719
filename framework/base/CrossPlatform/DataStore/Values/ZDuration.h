#pragma once

#include "DataStore/Values/ZPhysicalQuantity.h"

// A length of time in one of the time units (pre- and post-trigger lengths,
// frame lengths). Converts between seconds and milliseconds, microseconds,
// minutes and hours (both ways, through seconds only); days do not convert.
class ZDuration : public ZPhysicalQuantity
{
public:
    using ZPhysicalQuantity::ZPhysicalQuantity;
    ZDuration() = default;

    // Converts the value into the given unit when the table holds the pair
    // (current unit, target unit): the value becomes a real number in that
    // unit and valid. Otherwise false and nothing changes.
    bool ConvertTo(ZData::UnitType unit);

    // Both lengths in seconds are equal within 2.220446049250313e-16; a
    // length that does not convert is compared by its number as it stands.
    bool IsSameLength(const ZDuration& other) const;
};
