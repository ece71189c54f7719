#pragma once

#include <QtGlobal>

#include <memory>

// Byte FIFO of fixed capacity between a device link and its reader. No lock:
// a caller sharing one between threads serialises the calls itself.
class ZRingBuffer
{
public:
    explicit ZRingBuffer(int capacity);
    ZRingBuffer(const ZRingBuffer&) = delete;
    ZRingBuffer& operator=(const ZRingBuffer&) = delete;

    int GetCapacity() const { return m_capacity; }
    int GetCount() const { return m_count; }

    // False when full.
    bool PutByte(uchar byte);
    // Stores bytes in order until all are stored (true) or the buffer is full
    // (false); stored receives how many were taken.
    bool Write(const void* bytes, int length, int* stored = nullptr);
    // Moves out the smaller of length and the bytes held, rounded down to whole
    // units; moved receives how many. False, with nothing moved, for a null
    // destination, a negative length or a unit below 1.
    bool Read(void* destination, int length, int* moved = nullptr, int unit = 1);
    void Clear();

private:
    std::unique_ptr<uchar[]> m_store;
    int m_capacity;
    int m_readIndex = 0;
    int m_writeIndex = 0;
    int m_count = 0;
};
