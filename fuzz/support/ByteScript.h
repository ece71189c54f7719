#pragma once

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace FuzzSupport {

// A fuzz input read front to back as a device's script: single bytes,
// little-endian words and runs of bytes. Past its end every byte reads as -1,
// a word as 0 and a run as nothing.
struct ByteScript
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;

    int Byte() { return at < size ? data[at++] : -1; }
    int Word()
    {
        const int low = std::max(0, Byte());
        return low | (std::max(0, Byte()) << 8);
    }
    QByteArray Take(int count)
    {
        const size_t n = std::min(size - at, size_t(count < 0 ? 0 : count));
        QByteArray bytes(reinterpret_cast<const char*>(data + at), int(n));
        at += n;
        return bytes;
    }
};

} // namespace FuzzSupport
