#pragma once

#include <cstdint>

// One maximal run of sample indices whose exclusion changed, as the exclusion
// operations of the sample stores report it.
struct ZAttributeRun
{
    enum Type : int32_t
    {
        BecameExcluded = 1,
        BecameIncluded = 2
    };

    int32_t type = 0;
    uint32_t first = 0;
    uint32_t last = 0;

    bool operator==(const ZAttributeRun& other) const
    {
        return type == other.type && first == other.first && last == other.last;
    }
    bool operator!=(const ZAttributeRun& other) const { return !(*this == other); }
};
