#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <cstdint>

namespace ZData {

// The record of a NearestPointFound event. PositionX/PositionY are the
// matched coordinates (where a display draws its marker); ValueX/ValueY the
// values to report.
class ZFindNearestPointEventArgs : public ZEventArgs
{
public:
    int32_t PointIndex = 0;
    double ValueX = 0.0;
    double ValueY = 0.0;
    bool Found = false;
    bool SuppressSearch = false;
    double PositionX = 0.0;
    double PositionY = 0.0;
    bool HasPointsBefore = false;
    bool HasPointsAfter = false;
};

} // namespace ZData
