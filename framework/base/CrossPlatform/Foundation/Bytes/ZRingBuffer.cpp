/*
 * Holds bytes in a circular array in which writing moves one index and reading another, both
 * wrapping at the capacity. The indexes are equal when the buffer is empty and also when it is
 * full, so the separate count decides between the two. Bulk copies are split where the array ends.
 */
#include "Foundation/Bytes/ZRingBuffer.h"

#include <algorithm>
#include <cstring>

ZRingBuffer::ZRingBuffer(int capacity)
    : m_store(new uchar[size_t(std::max(capacity, 0))]), m_capacity(std::max(capacity, 0))
{
}

bool ZRingBuffer::PutByte(uchar byte)
{
    // With capacity 0 this returns before the modulo below could divide by zero.
    if (m_count >= m_capacity)
        return false;
    m_store[m_writeIndex] = byte;
    m_writeIndex = (m_writeIndex + 1) % m_capacity;
    ++m_count;
    return true;
}

bool ZRingBuffer::Write(const void* bytes, int length, int* stored)
{
    const uchar* source = static_cast<const uchar*>(bytes);
    if (!source && length > 0) {
        if (stored)
            *stored = 0;
        return false;
    }
    const int wanted = length > 0 ? length : 0;
    const int n = std::min(wanted, m_capacity - m_count);
    int done = 0;
    while (done < n) {
        // Capacity 8, write index 6, 5 bytes: the first pass copies 2 and wraps to 0, the second
        // copies 3.
        const int chunk = std::min(n - done, m_capacity - m_writeIndex);
        std::memcpy(m_store.get() + m_writeIndex, source + done, size_t(chunk));
        m_writeIndex = (m_writeIndex + chunk) % m_capacity;
        done += chunk;
    }
    m_count += n;
    if (stored)
        *stored = n;
    return n == wanted;
}

bool ZRingBuffer::Read(void* destination, int length, int* moved, int unit)
{
    if (moved)
        *moved = 0;
    if (!destination || length < 0 || unit < 1)
        return false;
    int n = std::min(length, m_count);
    // With 10 bytes held and a unit of 4, 8 move out and 2 stay queued.
    n -= n % unit;
    uchar* target = static_cast<uchar*>(destination);
    int done = 0;
    while (done < n) {
        const int chunk = std::min(n - done, m_capacity - m_readIndex);
        std::memcpy(target + done, m_store.get() + m_readIndex, size_t(chunk));
        m_readIndex = (m_readIndex + chunk) % m_capacity;
        done += chunk;
    }
    m_count -= n;
    if (moved)
        *moved = n;
    return true;
}

void ZRingBuffer::Clear()
{
    m_readIndex = 0;
    m_writeIndex = 0;
    m_count = 0;
}
