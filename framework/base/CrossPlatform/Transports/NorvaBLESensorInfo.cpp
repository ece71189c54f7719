/*
 * Each packet is placed by its modulo-32 distance from the last processed and last received
 * sequence numbers. The next packet in line is decoded at once, an early one waits in the cache,
 * and one that fills a hole releases the run of cached packets behind it. The decompressor carries
 * its state from one payload to the next, so payloads must reach ProcessLocked once each and in
 * sequence order. Decoded bytes collect in m_decoded until ReadSampleData takes them out, and the
 * Ack returned by OnPacket tells the caller whether to answer and which packets are still missing.
 */
#include "Transports/NorvaBLESensorInfo.h"

#include <QMutexLocker>

#include <cstring>

namespace {

// Extra bytes and sign masks of the delta codes (header >> 5).
constexpr int kWsExtraBytes[] = {0, 4, 3, 2, 1, 0, 0, 0};
// A mask covers its delta's sign bit and all bits above it. Code 4 carries 5 + 8 = 13 bits, so its
// mask starts at bit 12; code 1 fills the whole word and needs none.
constexpr quint32 kWsSignMasks[] = {0, 0, 0xF0000000u, 0xFFF00000u, 0xFFFFF000u, 0xFFFFFFF0u, 0xFFFFFFFCu,
                                  0xFFFFFFFCu};
// Packets this far ahead of the last received one are taken as lost
// packets' successors; farther (up to three behind) they are duplicates.
constexpr int kWsSequenceWindow = NorvaBLESensorInfo::kCacheSize - 3;

// Counts forward around the 32-value circle, so the result is 0 to 31 and never negative: from 30
// to 1 gives 3, from 1 to 30 gives 29.
int WsSequenceDistance(int from, int to)
{
    return (to - from) & NorvaBLESensorInfo::kSequenceMask;
}

} // namespace

NorvaBLESensorInfo::NorvaBLESensorInfo()
{
    Reset();
}

void NorvaBLESensorInfo::Reset()
{
    QMutexLocker lock(&m_mutex);
    m_triggerMark = false;
    m_burstEnded = false;
    m_previous = 0;
    m_accumulator = 0;
    m_extraExpected = 0;
    m_extraReceived = 0;
    m_signMask = 0;
    m_inOrder = 0;
    m_burstBegin = 0xFFFFFFFFu;
    // With both numbers at 31, sequence 0 is at distance 1 and counts as the next packet in order.
    m_lastProcessed = kSequenceMask;
    m_lastReceived = kSequenceMask;
    m_cache.assign(kCacheSize, QByteArray());
    m_decoded.clear();
}

void NorvaBLESensorInfo::SetCompression(bool on, int shift)
{
    m_compressed = on;
    m_shift = shift;
}

void NorvaBLESensorInfo::BurstBegin(quint32 stamp)
{
    m_burstBegin = stamp;
    QMutexLocker lock(&m_mutex);
    m_decoded.clear();
}

void NorvaBLESensorInfo::ProcessData(const quint8* bytes, int length)
{
    QMutexLocker lock(&m_mutex);
    ProcessLocked(bytes, length);
}

// The caller must hold m_mutex. The hole-filling path in OnPacket already holds it while it
// replays cached packets, so taking it here would deadlock.
void NorvaBLESensorInfo::ProcessLocked(const quint8* bytes, int length)
{
    if (!bytes || length <= 0)
        return;
    if (!m_compressed) {
        m_decoded.append(reinterpret_cast<const char*>(bytes), length);
        return;
    }
    // The decompressor's state in locals while the samples are written out
    // (byte stores would otherwise make the compiler reload every field).
    qint32 previous = m_previous;
    quint32 accumulator = m_accumulator;
    int expected = m_extraExpected;
    int received = m_extraReceived;
    quint32 signMask = m_signMask;
    const int shift = m_shift;
    char batch[kBatchBytes];
    int count = 0;
    auto apply = [&](quint32 delta) {
        // Any set bit under the mask is the sign bit, as the delta has no higher ones; the OR then
        // extends it to 32 bits. The running value stays 32 bits wide, and just its low 16 bits
        // are written out.
        if (delta & signMask)
            delta |= signMask;
        // A shift of a whole word or more leaves nothing of the delta.
        const quint32 shifted = shift >= 0 && shift < 32 ? delta << shift : 0u;
        const quint32 next = quint32(previous) + shifted;
        // Flushes when fewer than two bytes are free, so a sample is never split across batches.
        if (count > kBatchBytes - 2) {
            m_decoded.append(batch, count);
            count = 0;
        }
        batch[count++] = char(next & 0xFF);
        batch[count++] = char((next >> 8) & 0xFF);
        previous = qint32(next);
    };
    for (int at = 0; at < length; ++at) {
        const quint8 b = bytes[at];
        // Extra bytes arrive low byte first and sit above the header's 5 bits. Header 0x9F
        // followed by 0xFF gives 0x1FFF, which code 4's mask extends to -1. The counters outlive
        // the call, so a delta may begin in one packet and end in the next.
        if (received < expected) {
            accumulator |= quint32(b) << (8 * received + 5);
            if (++received == expected)
                apply(accumulator);
            continue;
        }
        const int code = b >> 5;
        expected = kWsExtraBytes[code];
        received = 0;
        signMask = kWsSignMasks[code];
        switch (code) {
        case 0:
            accumulator = 0;
            // A run of unchanged samples: 0x03 writes the previous sample three more times, and
            // 0x00 writes nothing.
            for (int n = b & 0x0F; n > 0; --n)
                apply(0);
            break;
        case 1:
        case 2:
        case 3:
        case 4:
            accumulator = b & 0x1F;
            break;
        case 5:
            accumulator = b & 0x1F;
            apply(accumulator);
            break;
        default:
            // Codes 6 and 7 both land here because header bit 5 belongs to the first of two 3-bit
            // deltas. 0xCF holds 1 and then 7, which the mask turns into +1 and -1 before the
            // shift.
            accumulator = b & 7;
            apply((b >> 3) & 7);
            apply(b & 7);
            break;
        }
    }
    m_decoded.append(batch, count);
    m_previous = previous;
    m_accumulator = accumulator;
    m_extraExpected = expected;
    m_extraReceived = received;
    m_signMask = signMask;
}

// Sets one bit for each empty slot strictly between the last processed and last received packets.
// With 3 processed, 7 received and 5 cached, bits 4 and 6 are set, giving 0x50. Takes m_mutex
// itself, so callers must have released it. Clearing m_inOrder restarts the count towards the next
// periodic acknowledgement.
NorvaBLESensorInfo::Ack NorvaBLESensorInfo::MakeAck()
{
    Ack ack;
    ack.due = true;
    ack.lastReceived = quint8(m_lastReceived);
    QMutexLocker lock(&m_mutex);
    // Nothing is missing when every received packet has been processed.
    for (int slot = (m_lastProcessed + 1) & kSequenceMask; m_lastProcessed != m_lastReceived && slot != m_lastReceived;
         slot = (slot + 1) & kSequenceMask) {
        if (m_cache[size_t(slot)].isEmpty())
            ack.missingMask |= 1u << slot;
    }
    m_inOrder = 0;
    return ack;
}

void NorvaBLESensorInfo::Queue(int sequence, const quint8* packet, int length)
{
    {
        QMutexLocker lock(&m_mutex);
        // The sequence byte is stored along with the payload: it keeps the slot from looking
        // empty, and the replay reads the packet's number back from it.
        m_cache[size_t(sequence)] = QByteArray(reinterpret_cast<const char*>(packet), length);
    }
    m_lastReceived = sequence;
}

NorvaBLESensorInfo::Ack NorvaBLESensorInfo::OnPacket(const quint8* packet, int length)
{
    if (!packet || length <= 0)
        return Ack();
    // A lone sequence byte has no payload to decode; it draws an acknowledgement and leaves the
    // sequence numbers alone.
    if (length == 1)
        return MakeAck();
    const int sequence = packet[0] & kSequenceMask;
    const int processed = m_lastProcessed;
    const int received = m_lastReceived;
    const int ahead = WsSequenceDistance(processed, sequence);
    // True just for numbers strictly between the two marks: with 5 processed and 9 received, that
    // is 6, 7 and 8.
    if (processed != received && ahead > 0 && ahead < WsSequenceDistance(processed, received)) {
        // A resend (or late packet) filling a hole: process what is now in order.
        QMutexLocker lock(&m_mutex);
        m_cache[size_t(sequence)] = QByteArray(reinterpret_cast<const char*>(packet), length);
        const int stop = (received + 1) & kSequenceMask;
        // Stops at the first slot still empty, leaving later packets cached for the next resend.
        // If the run reaches the last received packet, both marks become equal and direct decoding
        // resumes.
        for (int slot = (processed + 1) & kSequenceMask; slot != stop; slot = (slot + 1) & kSequenceMask) {
            QByteArray& cached = m_cache[size_t(slot)];
            if (cached.isEmpty())
                break;
            ProcessLocked(reinterpret_cast<const quint8*>(cached.constData()) + 1, cached.size() - 1);
            // Must be read before the clear below, since cached refers to the slot itself.
            m_lastProcessed = quint8(cached[0]) & kSequenceMask;
            cached.clear();
        }
        // MakeAck locks the same non-recursive mutex, so it has to be free by then.
        lock.unlock();
        return MakeAck();
    }
    // A packet with the top bit set is accepted solely as a hole filler; one that got past the
    // branch above is dropped unanswered.
    if (packet[0] & 0x80)
        return Ack();
    const int d = WsSequenceDistance(received, sequence);
    if (d == 0 || d >= kWsSequenceWindow)
        return Ack();
    if (processed != received) {
        // Holes are outstanding: the window from the last processed packet
        // must stay shorter than the cache, or the new packet would overwrite
        // a slot still waiting for its resend.
        if (ahead == 0 || ahead >= kWsSequenceWindow)
            return Ack();
        Queue(sequence, packet, length);
        return MakeAck();
    }
    // The usual case skips the cache. Eight such packets in a row bring an acknowledgement; the
    // ones before return an Ack that is not due.
    if (d == 1) {
        ++m_inOrder;
        ProcessData(packet + 1, length - 1);
        m_lastProcessed = m_lastReceived = sequence;
        return m_inOrder >= kAckInterval ? MakeAck() : Ack();
    }
    // The first gap is reported at once: if 5 was the last packet and 8 arrives, 8 is cached and
    // the mask asks for 6 and 7 (0xC0).
    Queue(sequence, packet, length);
    return MakeAck();
}

int NorvaBLESensorInfo::ReadSampleData(quint8* destination, int maxBytes, int sampleSize)
{
    if ((m_triggerMark && !m_burstEnded) || sampleSize <= 0 || maxBytes <= 0)
        return 0;
    QMutexLocker lock(&m_mutex);
    int n = qMin(maxBytes, int(m_decoded.size()));
    // Rounds down to whole samples: 5 bytes with a sample size of 2 give 4, and the odd byte stays
    // for the next call.
    n -= n % sampleSize;
    if (n < sampleSize)
        return 0;
    if (destination) {
        memcpy(destination, m_decoded.constData(), size_t(n));
        m_decoded.remove(0, n);
    }
    return n;
}

int NorvaBLESensorInfo::GetSampleDataSize() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_decoded.size());
}
