#pragma once

#include <cstddef>

// Advice to the kernel about large buffers a program is about to fill.
// Thread-safe; the advice changes no contents and is silently skipped where
// the kernel does not take it.
class ZMemoryAdvice
{
public:
    ZMemoryAdvice() = delete;

    // Asks for large pages over the whole large pages inside [address,
    // address + bytes): a buffer of megabytes written once then costs one
    // page fault per large page rather than one per small page (dearly so on
    // virtual machines). Buffers below one large page are left alone. False
    // when nothing was advised.
    static bool PreferLargePages(void* address, size_t bytes);
};
