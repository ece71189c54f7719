#pragma once

#include "Foundation/Threads/ZThreadCompletionArgs.h"

#include <cstdint>

// The answer of one nearest-point scan, handed from the worker to the thread
// that asked.
class NearestDataPointFoundArgs : public ZThreadCompletionArgs
{
public:
    int32_t PointIndex = 0;
    double ValueX = 0.0;
    double ValueY = 0.0;
    bool Found = false;
    bool SuppressSearch = false;
    bool HasPointsBefore = false;
    bool HasPointsAfter = false;
};
