#pragma once

#include <cstdint>

// A range of samples of one input of a bundle: in the numbering the input
// reads (aligned rows when it has aligned caches: mapped) or in its own.
struct ZBundleRangeRecord
{
    int input;
    uint32_t first;
    uint32_t last;
    bool mapped;
};
