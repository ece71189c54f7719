#pragma once

#include "DataStore/Values/ZDataValue.h"

#include <cstdint>

// The summary of one completed two-column selection scan: how many samples
// matched, the first, last and middle matching index and the values of both
// columns there. A default result has count and indices 0 and empty values.
struct ZSelectionResult
{
    uint32_t count = 0;
    uint32_t firstIndex = 0;
    uint32_t lastIndex = 0;
    uint32_t middleIndex = 0;
    ZDataValue firstValue1;
    ZDataValue firstValue2;
    ZDataValue lastValue1;
    ZDataValue lastValue2;
    ZDataValue middleValue1;
    ZDataValue middleValue2;
};
