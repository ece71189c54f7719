#pragma once

#include "Transports/GraniteDriver.h"

#include <QByteArray>
#include <QVector>

#include <algorithm>
#include <cstring>

// A Granite driver without a device: every command block (and the data
// written with it) is logged, reads answer a reply the test sets, and each
// stream read takes the next chunk the test queued. A write fails while
// failWrites is above 0 (counting down).
class FakeGraniteDriver : public GraniteDriver
{
public:
    bool SendGraniteRequest(const uchar command[kBlockSize], bool isWrite, void* data, int length,
                            int* transferred, int) override
    {
        blocks.append(QByteArray(reinterpret_cast<const char*>(command), kBlockSize));
        if (transferred)
            *transferred = 0;
        if (isWrite && length > 0) {
            written.append(QByteArray(static_cast<const char*>(data), length));
            if (failWrites > 0) {
                --failWrites;
                return false;
            }
        } else if (!isWrite && length > 0) {
            const int n = std::min(length, int(readReply.size()));
            std::memcpy(data, readReply.constData(), size_t(n));
            if (transferred)
                *transferred = n;
        }
        return true;
    }
    bool ReadStreamData(void* buffer, int length, int* transferred) override
    {
        *transferred = 0;
        if (chunks.isEmpty())
            return true;
        QByteArray& chunk = chunks.first();
        const int n = std::min(length, int(chunk.size()));
        std::memcpy(buffer, chunk.constData(), size_t(n));
        chunk.remove(0, n);
        if (chunk.isEmpty())
            chunks.removeFirst();
        *transferred = n;
        return true;
    }
    bool Open() override { return true; }

    QVector<QByteArray> blocks;
    QVector<QByteArray> written;
    QVector<QByteArray> chunks;
    QByteArray readReply;
    int failWrites = 0;
};
