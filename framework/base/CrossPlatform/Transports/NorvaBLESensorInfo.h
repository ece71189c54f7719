#pragma once

#include <QByteArray>
#include <QMutex>
#include <QtGlobal>

#include <atomic>
#include <vector>

// One sensor channel of a wireless sensor: puts the channel's sample packets
// back in order (a 32-packet window with a cache of early packets), says when
// and what to acknowledge, and turns the payloads into decoded bytes: copied
// as they come, or decompressed into 16-bit little-endian samples.
//
// Lock rule: the mutex guards the decoded data and the cache. The sequence
// numbers and the in-order count are touched by the receive thread only;
// ReadSampleData and GetSampleDataSize run on the polling thread.
class NorvaBLESensorInfo
{
public:
    static constexpr int kCacheSize = 32;
    static constexpr int kSequenceMask = 31;
    // Packets in order between two acknowledgements.
    static constexpr int kAckInterval = kCacheSize / 4;

    // What the receive path must write to the channel's acknowledgement
    // characteristic after a packet.
    struct Ack
    {
        bool due = false;
        quint32 missingMask = 0;
        quint8 lastReceived = 0;
    };

    NorvaBLESensorInfo();

    // Sequence state 31/31, marks, decompressor state, cache and decoded data
    // cleared; compression and shift stay.
    void Reset();
    void SetCompression(bool on, int shift);
    bool IsCompressed() const { return m_compressed; }
    int GetShift() const { return m_shift; }
    void SetTriggerMark(bool on) { m_triggerMark = on; }
    bool GetTriggerMark() const { return m_triggerMark; }

    // Burst Begin: keeps the stamp and empties the decoded data.
    void BurstBegin(quint32 stamp);
    void BurstEnd() { m_burstEnded = true; }
    bool IsBurstEnded() const { return m_burstEnded; }
    quint32 GetBurstBeginStamp() const { return m_burstBegin; }

    // One packet of the channel (sequence byte, payload).
    Ack OnPacket(const quint8* packet, int length);

    // Appends a payload to the decoded data; the caller holds no lock.
    void ProcessData(const quint8* bytes, int length);

    // Whole samples out of the decoded data, at most maxBytes; a null
    // destination only counts. Nothing while a trigger run's burst has not
    // ended.
    int ReadSampleData(quint8* destination, int maxBytes, int sampleSize);
    int GetSampleDataSize() const;

    int GetLastProcessed() const { return m_lastProcessed; }
    int GetLastReceived() const { return m_lastReceived; }

private:
    void ProcessLocked(const quint8* bytes, int length);
    Ack MakeAck();
    void Queue(int sequence, const quint8* packet, int length);

    std::atomic<bool> m_compressed{false};
    std::atomic<int> m_shift{0};
    qint32 m_previous = 0;
    quint32 m_accumulator = 0;
    int m_extraExpected = 0;
    int m_extraReceived = 0;
    quint32 m_signMask = 0;
    // Decoded samples go to the decoded data in batches of this many bytes.
    static constexpr int kBatchBytes = 256;
    std::atomic<bool> m_triggerMark{false};
    std::atomic<bool> m_burstEnded{false};

    mutable QMutex m_mutex;
    QByteArray m_decoded;
    std::atomic<quint32> m_burstBegin{0xFFFFFFFFu};
    int m_lastProcessed = kSequenceMask;
    int m_lastReceived = kSequenceMask;
    int m_inOrder = 0;
    std::vector<QByteArray> m_cache;
};
