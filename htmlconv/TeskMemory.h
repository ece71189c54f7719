#pragma once

#include <cstddef>

// The library's memory routines. Every block has one byte more than asked,
// room for a terminator after n bytes of text. A failed allocation shows
// "Ran out of Memory!" (captioned with the routine's name) and answers null.
class TeskMemory
{
public:
    using AllocateFn = void* (*)(std::size_t);
    using ReallocateFn = void* (*)(void*, std::size_t);

    static void* MemAlloc(std::size_t n);
    static void* MemAllocZero(std::size_t n);
    static void* MeReAlloc(void* block, std::size_t n);
    static void* MemResize(void* block, std::size_t n) { return MeReAlloc(block, n); }
    // Accepts null; answers 1.
    static int MemFree(void* block);
    // 0 for null, else frees the block and answers 1.
    static int MemFreeChecked(void* block);
    static void MemSet(void* block, int value, std::size_t n);
    static void MemCopy(const void* source, void* destination, std::size_t n);

    // The allocator underneath (the C library's unless replaced; null puts it back).
    static void SetAllocator(AllocateFn allocate, ReallocateFn reallocate);
};
