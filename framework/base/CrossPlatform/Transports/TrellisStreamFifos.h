#pragma once

#include <QMutex>
#include <QtGlobal>

#include <memory>
#include <vector>

class ZRingBuffer;

// The channel FIFOs of a Trellis stream and the demultiplexer that sorts the
// framed bytes of a multi-channel stream into them: blocks of the signature
// 0xC3, a channel byte (0xF0: the device's own FIFO overflowed), a
// little-endian length and that many bytes, split anywhere across reads.
// Results are TrellisDriver stream error codes. One mutex guards everything,
// so the stream thread and the interface's poll may call it at once.
class TrellisStreamFifos
{
public:
    static constexpr int kFifoSize = 262144;
    static constexpr int kMaxFifoCount = 256; // a channel number is one byte

    TrellisStreamFifos();
    ~TrellisStreamFifos();
    TrellisStreamFifos(const TrellisStreamFifos&) = delete;
    TrellisStreamFifos& operator=(const TrellisStreamFifos&) = delete;

    // Replaces the FIFOs by count empty ones (at most kMaxFifoCount).
    void SetCount(int count);
    int GetCount() const;
    // Empties every FIFO and expects a block signature; false without FIFOs.
    bool Restart();
    // The stream bytes of one read: appended whole to a single FIFO, or
    // demultiplexed for another number of FIFOs. Stops at the first error.
    int QueueStreamBytes(const uchar* bytes, int count);
    int QueueMultichannelData(const uchar* bytes, int count);
    // Takes at most length bytes in whole granules; -1 for a channel without a FIFO.
    int Take(int channel, void* buffer, int length, int granule);
    // The channel of the block being read.
    int GetCurrentChannel() const;

private:
    int AppendLocked(int channel, const uchar* bytes, int count);
    int QueueMultichannelDataLocked(const uchar* bytes, int count);

    mutable QMutex m_mutex;
    std::vector<std::unique_ptr<ZRingBuffer>> m_fifos;
    // 4 signature, 3 channel, 2 length low byte, 1 length high byte, 0 data.
    int m_state = 4;
    int m_remaining = 0;
    int m_currentChannel = 0;
};
