/*
 * Keeps byte blocks in one process-wide table and hands them out by number. Every operation takes
 * the same mutex, and a running total of bytes is held against an optional limit.
 */
#include "TeskGlobalMemory.h"

#include <QByteArray>
#include <QHash>

#include <mutex>

namespace {

struct GlobalBlocks
{
    std::mutex mutex;
    QHash<TeskGlobalMemory::Handle, QByteArray> blocks;
    // Starts at 1 because 0 means failure; numbers are not reused after Free.
    TeskGlobalMemory::Handle next = 1;
    qint64 used = 0;
    qint64 limit = -1;

    // With limit 100 and 80 in use, 20 more fit and 21 do not.
    bool Fits(qint64 more) const { return limit < 0 || used + more <= limit; }
};

GlobalBlocks& Blocks()
{
    static GlobalBlocks blocks;
    return blocks;
}

} // namespace

TeskGlobalMemory::Handle TeskGlobalMemory::Alloc(int size)
{
    if (size < 0)
        return 0;
    GlobalBlocks& g = Blocks();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (!g.Fits(size))
        return 0;
    const Handle handle = g.next++;
    g.blocks.insert(handle, QByteArray(size, '\0'));
    g.used += size;
    return handle;
}

bool TeskGlobalMemory::ReAlloc(Handle handle, int size)
{
    if (size < 0)
        return false;
    GlobalBlocks& g = Blocks();
    std::lock_guard<std::mutex> lock(g.mutex);
    auto it = g.blocks.find(handle);
    if (it == g.blocks.end())
        return false;
    // Only the difference counts: 30 to 50 bytes needs 20 more. Shrinking works even above the
    // limit.
    const qint64 growth = qint64(size) - it->size();
    if (growth > 0 && !g.Fits(growth))
        return false;
    // Bytes gained here are not zeroed, unlike those from Alloc.
    it->resize(size);
    g.used += growth;
    return true;
}

// The mutex is released on return, so it does not guard the bytes. Adding other blocks leaves the
// address valid.
char* TeskGlobalMemory::Lock(Handle handle)
{
    GlobalBlocks& g = Blocks();
    std::lock_guard<std::mutex> lock(g.mutex);
    auto it = g.blocks.find(handle);
    return it == g.blocks.end() ? nullptr : it->data();
}

// Changes nothing; it only tells whether the handle is known.
bool TeskGlobalMemory::Unlock(Handle handle)
{
    GlobalBlocks& g = Blocks();
    std::lock_guard<std::mutex> lock(g.mutex);
    return g.blocks.contains(handle);
}

int TeskGlobalMemory::Size(Handle handle)
{
    GlobalBlocks& g = Blocks();
    std::lock_guard<std::mutex> lock(g.mutex);
    auto it = g.blocks.find(handle);
    return it == g.blocks.end() ? 0 : it->size();
}

bool TeskGlobalMemory::Free(Handle handle)
{
    GlobalBlocks& g = Blocks();
    std::lock_guard<std::mutex> lock(g.mutex);
    auto it = g.blocks.find(handle);
    if (it == g.blocks.end())
        return false;
    // The size must be read before the entry is erased.
    g.used -= it->size();
    g.blocks.erase(it);
    return true;
}

void TeskGlobalMemory::SetLimit(qint64 bytes)
{
    GlobalBlocks& g = Blocks();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.limit = bytes;
}
