#pragma once

#include <cstdint>

// How many values of a block append's two arrays carry the provisional flag
// (ZDataValue::ProvisionalBit), counted by the writer that built the arrays,
// so that the stores keep their accepted counts without reading the arrays
// once more.
struct ZProvisionalCounts
{
    uint32_t independent = 0;
    uint32_t dependent = 0;
};
