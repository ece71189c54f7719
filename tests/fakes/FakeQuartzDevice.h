#pragma once

#include "Interfaces/IQuartzDevice.h"

#include <QByteArray>
#include <QPair>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <functional>

// The universal interface's device as its block decoding sees it, over bytes
// the test queues: the buffered stream, the fault flags, the stops, and the
// sensor requests of a triggered readout (writes logged, reads answered in
// turn). onRead runs after every read of the stream, e.g. to move a clock.
class FakeQuartzDevice : public IQuartzDevice
{
public:
    int AvailableSampleBytes() const override { return stream.size() - position; }
    int ReadSampleData(void* buffer, int length) override
    {
        const int n = std::max(0, std::min(length, AvailableSampleBytes()));
        if (n > 0)
            std::memcpy(buffer, stream.constData() + position, size_t(n));
        position += n;
        if (onRead)
            onRead(n);
        return n;
    }
    bool HasOverflowed() const override { return overflowed; }
    bool HasReadError() const override { return readError; }
    bool StopSampling() override
    {
        ++stops;
        return true;
    }
    bool WriteSpiData(int channel, const void* data, int length) override
    {
        spiWrites.append({channel, QByteArray(static_cast<const char*>(data), length)});
        return true;
    }
    bool ReadSpiData(int channel, void* buffer, int length, int* transferred) override
    {
        if (spiReplies.isEmpty())
            return false;
        const QByteArray reply = spiReplies.takeFirst();
        const int n = std::min(length, int(reply.size()));
        std::memcpy(buffer, reply.constData(), size_t(n));
        if (transferred)
            *transferred = n;
        spiReads.append({channel, length});
        return true;
    }

    void Queue(const QByteArray& bytes) { stream += bytes; }

    QByteArray stream;
    int position = 0;
    bool overflowed = false;
    bool readError = false;
    int stops = 0;
    QVector<QPair<int, QByteArray>> spiWrites;
    QVector<QPair<int, int>> spiReads;
    QVector<QByteArray> spiReplies;
    std::function<void(int)> onRead;
};
