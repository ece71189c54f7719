/*
 * Routes allocation and resizing through two replaceable function pointers and reports each
 * failure in one shared message box. Blocks are released with std::free, so a replacement
 * allocator must hand out blocks that it accepts.
 */
#include "TeskMemory.h"

#include "TeskLibrary.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

TeskMemory::AllocateFn Allocate = &std::malloc;
TeskMemory::ReallocateFn Reallocate = &std::realloc;

void* OutOfMemory(const char* caption)
{
    TeskLibrary::Instance().ShowBox(0, "Ran out of Memory!", caption);
    return nullptr;
}

} // namespace

void* TeskMemory::MemAlloc(std::size_t n)
{
    // The largest size would wrap to 0 when the spare byte is added.
    if (n == std::numeric_limits<std::size_t>::max())
        return OutOfMemory("MemAlloc");
    void* block = Allocate(n + 1);
    return block ? block : OutOfMemory("MemAlloc");
}

void* TeskMemory::MemAllocZero(std::size_t n)
{
    void* block = MemAlloc(n);
    // Clears the spare byte too, so the block already reads as terminated text.
    if (block)
        std::memset(block, 0, n + 1);
    return block;
}

void* TeskMemory::MeReAlloc(void* block, std::size_t n)
{
    if (n == std::numeric_limits<std::size_t>::max())
        return OutOfMemory("MeReAlloc");
    void* resized = Reallocate(block, n + 1);
    // When std::realloc fails, the old block stays allocated, so callers must keep their pointer
    // until the answer is known to be non-null.
    return resized ? resized : OutOfMemory("MeReAlloc");
}

int TeskMemory::MemFree(void* block)
{
    std::free(block);
    return 1;
}

int TeskMemory::MemFreeChecked(void* block)
{
    if (!block)
        return 0;
    std::free(block);
    return 1;
}

void TeskMemory::MemSet(void* block, int value, std::size_t n)
{
    if (block)
        std::memset(block, value, n);
}

void TeskMemory::MemCopy(const void* source, void* destination, std::size_t n)
{
    // memmove lets the two ranges overlap.
    if (source && destination && n > 0)
        std::memmove(destination, source, n);
}

void TeskMemory::SetAllocator(AllocateFn allocate, ReallocateFn reallocate)
{
    Allocate = allocate ? allocate : &std::malloc;
    Reallocate = reallocate ? reallocate : &std::realloc;
}
