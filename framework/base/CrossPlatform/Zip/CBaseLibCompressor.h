#pragma once

#include "Zip/CZipCompressor.h"

#include <unordered_set>

namespace ZipArchiveLib {

// What the two library-backed compressors share: their options and the
// record of the memory the library allocated, so that what a failed stream
// leaves behind can be freed.
class CBaseLibCompressor : public CZipCompressor
{
public:
    class COptions : public CZipCompressor::COptions
    {
    public:
        // The library's allocations are recorded and leftovers freed.
        bool trackLibraryMemory = true;
        // Deflate: the end of the stream is checked after the data; bzip2:
        // decompression uses the small-memory mode.
        bool typeFlag = false;
    };

    explicit CBaseLibCompressor(CZipStorage& storage) : CZipCompressor(storage) {}
    ~CBaseLibCompressor() override;

protected:
    // Allocation for the libraries' own allocation functions; opaque is the
    // block list or null.
    static void* Allocate(void* opaque, size_t items, size_t size);
    static void Free(void* opaque, void* address);
    // The opaque pointer for the library: the block list, or null.
    void* MemoryList(bool track) { return track ? &m_blocks : nullptr; }
    // Frees every block the library left allocated.
    void FreeLeftovers();

    bool m_streamEnded = false;

private:
    std::unordered_set<void*> m_blocks;
};

} // namespace ZipArchiveLib
