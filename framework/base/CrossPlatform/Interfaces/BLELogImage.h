#pragma once

#include <QByteArray>
#include <QVector>

#include <functional>

// The log memory image of a wireless sensor, read back after the sensor
// logged on its own: a sequence of blocks, each a tag byte, a length byte L
// (0 stands for 256) and L data bytes, little-endian values. Tag 2 holds the
// start time (64-bit milliseconds since 1970-01-01 UTC), tag 5 an offset
// added to it, tag 4 a channel's period (channel byte, 32-bit microseconds),
// tags 0x40-0x44 the sample bytes of channel tag - 0x40, a record possibly
// split across blocks. Every field is read only when the block holds it
// whole; a block cut off by the end of the image ends the decoding. Pure:
// no device, no lock.
class BLELogImage
{
public:
    static constexpr int kStartTimeTag = 2;
    static constexpr int kPeriodTag = 4;
    static constexpr int kOffsetTag = 5;
    static constexpr int kFirstSampleTag = 0x40;
    static constexpr int kLastSampleTag = 0x44;

    // A channel's period in microseconds (0: the channel was off).
    using PeriodHandler = std::function<void(int channel, quint32 periodUs)>;
    // Whole records of a channel, in order; offset: where their block starts.
    using RecordHandler = std::function<void(int channel, const quint8* bytes, int length, int offset)>;

    // recordSizes: one per channel, the record size of its sensor (values
    // below 1 are taken as 1).
    explicit BLELogImage(const QVector<int>& recordSizes);

    // Decodes from the start; samples false reads only the start time and
    // the periods. stop, when given, is asked before each block.
    void Decode(const QByteArray& image, bool samples, const PeriodHandler& period, const RecordHandler& records,
                const std::function<bool()>& stop = nullptr);

    qint64 GetStartTime() const { return m_startTime; }
    quint32 GetOffset() const { return m_offset; }
    // Start time + offset.
    qint64 GetStamp() const { return m_startTime + qint64(m_offset); }
    // The bytes of an unfinished record each channel still holds.
    int GetPendingBytes(int channel) const;

private:
    QVector<int> m_recordSizes;
    QVector<QByteArray> m_pending;
    qint64 m_startTime = 0;
    quint32 m_offset = 0;
};
