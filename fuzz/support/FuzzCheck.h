#pragma once

#include <cstdlib>

namespace FuzzSupport {

// A check that aborts, so a broken invariant is a crash the fuzzer keeps.
inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace FuzzSupport
