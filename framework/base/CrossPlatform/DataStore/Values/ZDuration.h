#pragma once

#include "DataStore/Values/ZPhysicalQuantity.h"

// A length of time in one of the time units (pre- and post-trigger lengths,
// frame lengths).
class ZDuration : public ZPhysicalQuantity
{
public:
    using ZPhysicalQuantity::ZPhysicalQuantity;
    ZDuration() = default;
};
