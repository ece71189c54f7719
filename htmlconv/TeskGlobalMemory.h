#pragma once

#include <QtGlobal>

// Movable memory blocks handed to the library's hosts by handle, as a
// writer's output to memory is: a block is reached through its handle, its
// address is valid between Lock and Unlock, and a reallocation may move it.
// Blocks live in one process-wide table under a lock.
class TeskGlobalMemory
{
public:
    using Handle = quintptr;

    // A block of size bytes (zero-filled), or 0 when the memory is exhausted.
    static Handle Alloc(int size);
    // Resizes the block, keeping its bytes up to the smaller size; false,
    // with the block unchanged, when the memory is exhausted or the handle
    // is unknown. The block may move: lock it again.
    static bool ReAlloc(Handle handle, int size);
    // The block's address, or null for an unknown handle.
    static char* Lock(Handle handle);
    static bool Unlock(Handle handle);
    // The block's size in bytes, 0 for an unknown handle.
    static int Size(Handle handle);
    // False for an unknown handle.
    static bool Free(Handle handle);

    // The bytes all blocks together may hold (negative: no limit), so that
    // tests can run a write out of memory.
    static void SetLimit(qint64 bytes);
};
