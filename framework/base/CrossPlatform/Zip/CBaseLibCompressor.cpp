/*
 * Supplies allocation functions that record each block when given a set, so that whatever a
 * library leaves behind can be freed in one sweep.
 */
#include "Zip/CBaseLibCompressor.h"

#include <cstdlib>

namespace ZipArchiveLib {

CBaseLibCompressor::~CBaseLibCompressor()
{
    FreeLeftovers();
}

void* CBaseLibCompressor::Allocate(void* opaque, size_t items, size_t size)
{
    // A product that wrapped around would yield a block far smaller than requested.
    if (size != 0 && items > SIZE_MAX / size)
        return nullptr;
    void* block = std::malloc(items * size);
    if (block && opaque) {
        // A C++ exception must not pass through the C library, so it becomes a failed allocation.
        try {
            static_cast<std::unordered_set<void*>*>(opaque)->insert(block);
        } catch (...) {
            std::free(block);
            return nullptr;
        }
    }
    return block;
}

void CBaseLibCompressor::Free(void* opaque, void* address)
{
    if (!address)
        return;
    if (opaque)
        static_cast<std::unordered_set<void*>*>(opaque)->erase(address);
    std::free(address);
}

void CBaseLibCompressor::FreeLeftovers()
{
    for (void* block : m_blocks)
        std::free(block);
    m_blocks.clear();
}

} // namespace ZipArchiveLib
