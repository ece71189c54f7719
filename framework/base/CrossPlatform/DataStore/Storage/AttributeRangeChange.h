#pragma once

#include <cstdint>

// One maximal run of sample indexes whose exclusion changed, as the exclusion
// operations of the sample stores and segments report it: its kind and its
// first and last index.
struct AttributeRangeChange
{
    enum Kind : int32_t
    {
        BecameExcluded = 1,
        BecameIncluded = 2
    };

    int32_t kind = 0;
    uint32_t first = 0;
    uint32_t last = 0;

    bool operator==(const AttributeRangeChange& other) const
    {
        return kind == other.kind && first == other.first && last == other.last;
    }
    bool operator!=(const AttributeRangeChange& other) const { return !(*this == other); }
};
