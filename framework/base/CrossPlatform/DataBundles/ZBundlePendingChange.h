#pragma once

#include <cstdint>

// A change of a bundle's inputs waiting in its alignment queue: the rows it
// touches, its kind with the kind's own code, the change flags, whether a
// step is working it off, and the count the rows were cut to.
struct ZBundlePendingChange
{
    uint32_t first;
    uint32_t last;
    int kind;
    int subKind;
    int flags;
    bool busy;
    uint32_t truncation;
};
