/*
 * Tests how NorvaBLESensorInfo turns numbered packets into a buffer of sample bytes. OnPacket puts
 * packets in sequence, holds back those behind a gap and says when an acknowledgement is due.
 * ProcessData takes a payload directly and, when compression is on, decodes its delta codes into
 * 16-bit samples. ReadSampleData then hands out whole records, subject to the trigger and burst
 * state. Sequence numbers run from 0 to 31 and wrap.
 */
#include "Transports/NorvaBLESensorInfo.h"

#include "emulators/WirelessSensorEmulator.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QVector>

#include <algorithm>
#include <random>

namespace {

QByteArray HexBytes(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// The pointer is valid only while the byte array lives and is not modified.
const quint8* Raw(const QByteArray& bytes)
{
    return reinterpret_cast<const quint8*>(bytes.constData());
}

// The decoded data as signed 16-bit samples, without taking it out.
QVector<int> DecodedSamples(NorvaBLESensorInfo& decoder)
{
    const int size = decoder.GetSampleDataSize();
    QByteArray bytes(size, 0);
    QVector<int> samples;
    // A record size of 2 keeps a sample from being cut in half.
    const int n = decoder.ReadSampleData(reinterpret_cast<quint8*>(bytes.data()), size, 2);
    for (int at = 0; at + 1 < n; at += 2)
        samples.append(qint16(quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8)));
    return samples;
}

// A packet of the channel: sequence byte, payload.
QByteArray SeqPacket(int sequence, const QByteArray& payload)
{
    // A set top bit in the sequence byte marks a resend, so 0x82 is packet 2 sent again.
    return char(sequence) + payload;
}

NorvaBLESensorInfo::Ack FeedPacket(NorvaBLESensorInfo& decoder, const QByteArray& packet)
{
    // The size passed on includes the sequence byte.
    return decoder.OnPacket(Raw(packet), packet.size());
}

struct DecodeCase
{
    // Hex of the coded stream; samples holds the running sums of its deltas, which start from
    // zero.
    const char* bytes;
    int shift;
    QVector<int> samples;
};

TEST(NorvaBLESensorInfo, DeltaCodesDecodeToTheirSamples)
{
    // The top three bits of the first byte choose the code, and its low bits are the low end of
    // the delta. Later bytes stack above them, low byte first. For 25 01 00 00 00 the code is 1
    // and the low five bits are 5, so the delta is 5 + (1 << 5) = 37. Delta3 instead packs two
    // 3-bit deltas behind two header bits. In a5 05, the second byte repeats the sample 5 five
    // more times.
    const DecodeCase cases[] = {
        {"2501000000", 0, {37}},
        {"3effffff07", 0, {-2}},   // Delta32 reaching into the top bit
        {"bf", 0, {-1}},           // Delta5
        {"ff", 0, {-1, -2}},       // Delta3, two deltas of -1
        {"fb", 0, {-1, 2}},        // Delta3, -1 then 3
        {"90ff", 0, {-16}},        // Delta13 with bit 12 set
        {"6001ff", 0, {-8160}},    // Delta21: 0xFF01 << 5, bit 20 set
        {"40000008", 0, {0}},      // Delta29: 1 << 24 << 5 sits past 16 bits
        {"a505", 0, {5, 5, 5, 5, 5, 5}},
        {"a515", 0, {5, 5, 5, 5, 5, 5}}, // bit 4 of an RLEZ header is ignored
        {"a1", 4, {16}},
        {"7fff03a1", 0, {0x7FFF, -0x8000}}, // 16-bit output wraps
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        NorvaBLESensorInfo decoder;
        // The shift scales the decoded deltas: a1 is a delta of 1, and with shift 4 it yields 16.
        decoder.SetCompression(true, c.shift);
        const QByteArray bytes = HexBytes(c.bytes);
        decoder.ProcessData(Raw(bytes), bytes.size());
        EXPECT_EQ(DecodedSamples(decoder), c.samples);
    }
}

TEST(NorvaBLESensorInfo, DeltaSplitAcrossPacketsDecodesAsWhole)
{
    // Twelve bytes holding codes of one, three, two, five and one bytes. The last one carries two
    // deltas, which makes six samples.
    const QByteArray whole = HexBytes("a3" "6a7f02" "90ff" "2501000000" "fb");
    NorvaBLESensorInfo reference;
    reference.SetCompression(true, 0);
    reference.ProcessData(Raw(whole), whole.size());
    const QVector<int> expected = DecodedSamples(reference);
    ASSERT_EQ(expected.size(), 6);
    // Each inner byte boundary is tried. Split 2, for one, falls after 6a, so the decoder must
    // keep the unfinished code until the next call.
    for (int split = 1; split < whole.size(); ++split) {
        SCOPED_TRACE(split);
        NorvaBLESensorInfo decoder;
        decoder.SetCompression(true, 0);
        decoder.ProcessData(Raw(whole), split);
        decoder.ProcessData(Raw(whole) + split, whole.size() - split);
        EXPECT_EQ(DecodedSamples(decoder), expected);
    }
}

TEST(NorvaBLESensorInfo, CompressedStreamsOfEveryCodeRoundTrip)
{
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(122);
    // The spans run from tiny to huge so that short and long codes are both needed.
    const int spans[] = {1, 3, 15, 4000, 1 << 19, 1 << 27, 1 << 30};
    QVector<qint32> samples;
    qint32 value = 0;
    for (int i = 0; i < 600; ++i) {
        if (random() % 5 == 0) {
            samples.append(value); // runs of zero deltas
            continue;
        }
        const int span = spans[random() % 7];
        // Adds a step between -span and +span; the unsigned arithmetic keeps 2 * span + 1 from
        // overflowing at 1 << 30.
        value += qint32(random() % (2 * quint32(span) + 1)) - span;
        // Samples within 2^29 keep every difference inside 32 bits.
        if (value > (1 << 29) || value < -(1 << 29))
            value /= 4;
        samples.append(value);
    }
    const QVector<QByteArray> packets = WirelessSensorEmulator::Compress(samples, 0, 19, true);
    QByteArray codes;
    for (const QByteArray& packet : packets)
        codes += packet;
    for (int code = 0; code < 8; ++code)
        EXPECT_TRUE(std::any_of(codes.begin(), codes.end(), [code](char b) { return (quint8(b) >> 5) == code; }))
            << "code " << code << " missing from the stream";

    NorvaBLESensorInfo decoder;
    decoder.SetCompression(true, 0);
    for (const QByteArray& packet : packets)
        decoder.ProcessData(Raw(packet), packet.size());
    QVector<int> expected;
    // The decoder outputs 16 bits, so only the low half of each 32-bit sample can be compared.
    for (qint32 sample : samples)
        expected.append(qint16(quint16(sample)));
    EXPECT_EQ(DecodedSamples(decoder), expected);
}

TEST(NorvaBLESensorInfo, UncompressedPayloadsAreCopied)
{
    NorvaBLESensorInfo decoder;
    const QByteArray bytes = HexBytes("0102ff");
    decoder.ProcessData(Raw(bytes), bytes.size());
    QByteArray out(3, 0);
    EXPECT_EQ(decoder.ReadSampleData(reinterpret_cast<quint8*>(out.data()), 3, 1), 3);
    EXPECT_EQ(out, bytes);
}

TEST(NorvaBLESensorInfo, LostPacketIsAskedForAndProcessedInOrderWhenResent)
{
    NorvaBLESensorInfo decoder;
    EXPECT_FALSE(FeedPacket(decoder, SeqPacket(0, "a")).due);
    EXPECT_FALSE(FeedPacket(decoder, SeqPacket(1, "b")).due);
    const NorvaBLESensorInfo::Ack hole = FeedPacket(decoder, SeqPacket(3, "d"));
    ASSERT_TRUE(hole.due);
    // The mask has one bit per sequence number, so missing packet 2 sets bit 2.
    EXPECT_EQ(hole.missingMask, 1u << 2);
    EXPECT_EQ(hole.lastReceived, 3);
    // Only a and b are readable; d waits, since decoding it before c would put the samples out of
    // order.
    EXPECT_EQ(decoder.GetSampleDataSize(), 2);

    const NorvaBLESensorInfo::Ack filled = FeedPacket(decoder, SeqPacket(0x82, "c"));
    ASSERT_TRUE(filled.due);
    EXPECT_EQ(filled.missingMask, 0u);
    EXPECT_EQ(filled.lastReceived, 3);
    // Filling the gap releases the waiting packet as well, so processing jumps from 1 to 3.
    EXPECT_EQ(decoder.GetLastProcessed(), 3);
    EXPECT_EQ(decoder.GetLastReceived(), 3);
    QByteArray out(8, 0);
    ASSERT_EQ(decoder.ReadSampleData(reinterpret_cast<quint8*>(out.data()), 8, 1), 4);
    EXPECT_EQ(out.left(4), QByteArray("abcd"));
}

TEST(NorvaBLESensorInfo, DuplicatesAreIgnoredWithOrWithoutHoles)
{
    NorvaBLESensorInfo decoder;
    for (int sequence = 0; sequence <= 5; ++sequence)
        FeedPacket(decoder, SeqPacket(sequence, QByteArray(1, char('0' + sequence))));
    for (int behind = 0; behind <= 3; ++behind) {
        SCOPED_TRACE(behind);
        // Sequences 5, 4, 3 and 2 come again with a different payload, which would show up in the
        // data if it were accepted.
        EXPECT_FALSE(FeedPacket(decoder, SeqPacket(5 - behind, "x")).due);
        EXPECT_EQ(decoder.GetSampleDataSize(), 6);
        EXPECT_EQ(decoder.GetLastReceived(), 5);
    }

    // 6 lost, 7 queued: an old packet arriving again must not move the
    // window back and strand 7 in the cache.
    FeedPacket(decoder, SeqPacket(7, "7"));
    EXPECT_FALSE(FeedPacket(decoder, SeqPacket(4, "x")).due);
    EXPECT_EQ(decoder.GetLastReceived(), 7);
    EXPECT_FALSE(FeedPacket(decoder, SeqPacket(5, "x")).due);
    FeedPacket(decoder, SeqPacket(0x86, "6"));
    EXPECT_EQ(decoder.GetLastProcessed(), 7);
    QByteArray out(16, 0);
    ASSERT_EQ(decoder.ReadSampleData(reinterpret_cast<quint8*>(out.data()), 16, 1), 8);
    EXPECT_EQ(out.left(8), QByteArray("01234567"));
}

TEST(NorvaBLESensorInfo, InOrderPacketsAreAcknowledgedEveryEighth)
{
    NorvaBLESensorInfo decoder;
    QVector<int> acked;
    for (int i = 0; i < 40; ++i) {
        // The sequence number is five bits wide, so packet 32 is sent as 0 again.
        const NorvaBLESensorInfo::Ack ack = FeedPacket(decoder, SeqPacket(i & 31, "s"));
        if (ack.due) {
            acked.append(i);
            EXPECT_EQ(ack.missingMask, 0u);
            EXPECT_EQ(ack.lastReceived, i & 31);
        }
    }
    // The count carries on across the wrap: packet 39 has sequence 7 and is the fortieth.
    EXPECT_EQ(acked, (QVector<int>{7, 15, 23, 31, 39}));
    EXPECT_EQ(decoder.GetSampleDataSize(), 40);

    // A bare sequence byte asks for an acknowledgement at once.
    const NorvaBLESensorInfo::Ack asked = FeedPacket(decoder, QByteArray(1, char(9)));
    EXPECT_TRUE(asked.due);
    // The asking byte carries 9, yet the answer is still 7, because it is no data packet and does
    // not advance the window.
    EXPECT_EQ(asked.lastReceived, 7);
    // A resend nobody asked for changes nothing.
    EXPECT_FALSE(FeedPacket(decoder, SeqPacket(0x88, "r")).due);
    // Packet 8 would be next in order, but as a resend it is dropped.
    EXPECT_EQ(decoder.GetLastReceived(), 7);
}

TEST(NorvaBLESensorInfo, ReadSampleDataGivesWholeRecordsAndHoldsTriggerRunsUntilBurstEnd)
{
    NorvaBLESensorInfo decoder;
    const QByteArray bytes = HexBytes("0102030405060708");
    decoder.ProcessData(Raw(bytes), bytes.size());
    QByteArray out(8, 0);
    // A null buffer only asks how much could be read: two records of 3 fit in 8 bytes, so 6, and
    // nothing is taken out.
    EXPECT_EQ(decoder.ReadSampleData(nullptr, 8, 3), 6);
    EXPECT_EQ(decoder.GetSampleDataSize(), 8);
    EXPECT_EQ(decoder.ReadSampleData(reinterpret_cast<quint8*>(out.data()), 5, 3), 3);
    EXPECT_EQ(out.left(3), HexBytes("010203"));
    EXPECT_EQ(decoder.ReadSampleData(reinterpret_cast<quint8*>(out.data()), 8, 0), 0);
    // A record size of zero and a record larger than the 5 bytes left both read nothing and leave
    // the buffer alone.
    EXPECT_EQ(decoder.ReadSampleData(reinterpret_cast<quint8*>(out.data()), 8, 6), 0);
    EXPECT_EQ(decoder.GetSampleDataSize(), 5);

    decoder.SetTriggerMark(true);
    // With the trigger mark set, data is withheld until BurstEnd. BurstBegin throws away what was
    // buffered before it, so the burst starts empty.
    EXPECT_EQ(decoder.ReadSampleData(reinterpret_cast<quint8*>(out.data()), 8, 1), 0);
    decoder.BurstBegin(1234);
    EXPECT_EQ(decoder.GetSampleDataSize(), 0);
    EXPECT_EQ(decoder.GetBurstBeginStamp(), 1234u);
    decoder.ProcessData(Raw(bytes), 2);
    EXPECT_EQ(decoder.ReadSampleData(reinterpret_cast<quint8*>(out.data()), 8, 1), 0);
    decoder.BurstEnd();
    EXPECT_EQ(decoder.ReadSampleData(reinterpret_cast<quint8*>(out.data()), 8, 1), 2);

    decoder.SetCompression(true, 3);
    decoder.Reset();
    EXPECT_FALSE(decoder.GetTriggerMark());
    EXPECT_FALSE(decoder.IsBurstEnded());
    // Reset clears the run state but keeps the compression settings.
    EXPECT_TRUE(decoder.IsCompressed());
    EXPECT_EQ(decoder.GetShift(), 3);
    // Back at 31, the number before 0, so that packet 0 is the next one expected.
    EXPECT_EQ(decoder.GetLastReceived(), 31);
}

} // namespace
