/*
 * Checks a binary message protocol from three sides: the exact bytes written, the values read
 * back, and the cutting of a byte stream into frames. A frame is a four-byte big-endian count that
 * excludes itself, a two-byte type and then the fields. Writer output feeds the reader and
 * extractor tests, while handwritten hex fixes the layout and supplies malformed input. The
 * extractor works on counts and returns whole frames, count included, which is the form the reader
 * functions take.
 */
#include "BridgeProtocol/BridgeFrameExtractor.h"
#include "BridgeProtocol/BridgeMessageReader.h"
#include "BridgeProtocol/BridgeMessageWriter.h"

#include <gtest/gtest.h>

#include <QVector>

namespace {

// Spaces are dropped, so the expected bytes can be grouped by field.
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

TEST(BridgeMessageWriter, FramesAreByteExact)
{
    EXPECT_EQ(BridgeMessageWriter::StartScan(), Hex("00000002 0001"));
    EXPECT_EQ(BridgeMessageWriter::StopScan(), Hex("00000002 0002"));
    EXPECT_EQ(BridgeMessageWriter::Reply(true), Hex("00000003 0003 01"));

    // The fields not set here are expected as zeros, so the check also pins the record's defaults.
    // The count 0x27 is 39: 2 for the type, three 4-byte integers, an 8-byte double, 3 flags, a
    // 4-byte length and 10 bytes of UTF-16 text.
    BridgeDeviceRecord belt;
    belt.deviceTypeId = 24;
    belt.averageRssi = -60;
    belt.name = QStringLiteral("Polar");
    EXPECT_EQ(BridgeMessageWriter::DeviceRecord(belt),
              Hex("00000027 0004 00000018 00000000 FFFFFFC4 0000000000000000 00 00 00 0000000A "
                  "0050006F006C00610072"));

    // Null and empty strings differ on the wire.
    EXPECT_EQ(BridgeMessageWriter::Connect(QString()), Hex("00000006 0005 FFFFFFFF"));
    // Both frames end after the length field, so only its value, 0 or FFFFFFFF, tells empty from
    // null.
    EXPECT_EQ(BridgeMessageWriter::Connect(QLatin1String("")), Hex("00000006 0005 00000000"));
    // The data's count travels twice; characteristic ids as 32-bit integers.
    EXPECT_EQ(BridgeMessageWriter::SendData(QStringLiteral("A"), 0x4A000207, Hex("0102"), false),
              Hex("00000017 0009 00000002 0041 4A000207 00000002 0102 00000002 00"));
    // The count is 2 + 4 + 2 + 4 + 1 = 13, or 0x0D. An id with all bits set covers the top of the
    // unsigned range.
    EXPECT_EQ(BridgeMessageWriter::SetNotify(QStringLiteral("A"), 0xFFFFFFFF, true),
              Hex("0000000D 0008 00000002 0041 FFFFFFFF 01"));
}

TEST(BridgeMessageReader, EveryTypeRoundTrips)
{
    const QString name = QStringLiteral("Motion Cart, blue 123-456");
    // The leading zero byte shows that data is carried by length and not cut at a terminator.
    const QByteArray data = Hex("00 FF 10 20");
    BridgeMessageType type;

    ASSERT_TRUE(BridgeMessageReader::ReadType(BridgeMessageWriter::StartScan(), type));
    EXPECT_EQ(type, BridgeMessageType::StartScan);
    EXPECT_TRUE(BridgeMessageReader::ReadStartScan(BridgeMessageWriter::StartScan()));
    EXPECT_TRUE(BridgeMessageReader::ReadStopScan(BridgeMessageWriter::StopScan()));
    // The two frames have the same shape and differ only in type, so the reader has to compare the
    // type as well.
    EXPECT_FALSE(BridgeMessageReader::ReadStopScan(BridgeMessageWriter::StartScan()));

    for (bool value : {false, true}) {
        // Starting from the opposite value makes a reader that never writes its result fail.
        bool result = !value;
        ASSERT_TRUE(BridgeMessageReader::ReadReply(BridgeMessageWriter::Reply(value), result));
        EXPECT_EQ(result, value);
    }

    BridgeDeviceRecord record;
    record.deviceTypeId = 1029;
    record.qualifierColour = 2;
    record.averageRssi = -71;
    // This value has an exact binary form, so the comparison after the round trip needs no
    // tolerance.
    record.relativeDistance = 3.25;
    record.connected = true;
    record.attached = false;
    record.qualifierFlagA = true;
    record.name = name;
    BridgeDeviceRecord back;
    ASSERT_TRUE(BridgeMessageReader::ReadDeviceRecord(BridgeMessageWriter::DeviceRecord(record), back));
    EXPECT_EQ(back.deviceTypeId, 1029);
    EXPECT_EQ(back.qualifierColour, 2);
    EXPECT_EQ(back.averageRssi, -71);
    EXPECT_EQ(back.relativeDistance, 3.25);
    EXPECT_TRUE(back.connected);
    EXPECT_FALSE(back.attached);
    EXPECT_TRUE(back.qualifierFlagA);
    EXPECT_EQ(back.name, name);

    QString text;
    QString text2;
    ASSERT_TRUE(BridgeMessageReader::ReadConnect(BridgeMessageWriter::Connect(name), text));
    EXPECT_EQ(text, name);
    ASSERT_TRUE(BridgeMessageReader::ReadDisconnect(BridgeMessageWriter::Disconnect(name), text));
    EXPECT_EQ(text, name);
    // The variable still holds the name from the previous read, so a null result proves that the
    // reader replaced it.
    ASSERT_TRUE(BridgeMessageReader::ReadConnect(BridgeMessageWriter::Connect(QString()), text));
    EXPECT_TRUE(text.isNull());

    qint32 a = 0;
    qint32 b = 0;
    // Negative codes here and below check that the sign survives the 32-bit field.
    ASSERT_TRUE(BridgeMessageReader::ReadDisconnectedEvent(BridgeMessageWriter::DisconnectedEvent(name, -1),
                                                           text, a));
    EXPECT_EQ(text, name);
    EXPECT_EQ(a, -1);
    ASSERT_TRUE(
        BridgeMessageReader::ReadErrorEvent(BridgeMessageWriter::ErrorEvent(name, 7, -8), text, a, b));
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, -8);
    ASSERT_TRUE(BridgeMessageReader::ReadRequestFailedEvent(
        BridgeMessageWriter::RequestFailedEvent(name, 0x401), text, a));
    EXPECT_EQ(a, 0x401);

    quint32 id = 0;
    bool flag = false;
    ASSERT_TRUE(BridgeMessageReader::ReadSetNotify(BridgeMessageWriter::SetNotify(name, 0x4A000102, true),
                                                   text, id, flag));
    EXPECT_EQ(id, 0x4A000102u);
    EXPECT_TRUE(flag);

    QByteArray bytes;
    ASSERT_TRUE(BridgeMessageReader::ReadSendData(BridgeMessageWriter::SendData(name, 0x6EC399CD, data, true),
                                                  text, id, bytes, flag));
    EXPECT_EQ(id, 0x6EC399CDu);
    EXPECT_EQ(bytes, data);
    EXPECT_TRUE(flag);
    ASSERT_TRUE(BridgeMessageReader::ReadDataEvent(BridgeMessageWriter::DataEvent(name, 0x372A, data), text,
                                                   id, bytes));
    EXPECT_EQ(id, 0x372Au);
    EXPECT_EQ(bytes, data);

    ASSERT_TRUE(BridgeMessageReader::ReadSetResources(
        BridgeMessageWriter::SetResources(QStringLiteral("/opt/common"), QStringLiteral("DE")), text, text2));
    EXPECT_EQ(text, QStringLiteral("/opt/common"));
    EXPECT_EQ(text2, QStringLiteral("DE"));
}

TEST(BridgeMessageReader, RefusesBrokenFrames)
{
    QString name;
    quint32 id = 0;
    QByteArray data;
    qint32 code = 0;
    // A count that does not match the frame.
    EXPECT_FALSE(BridgeMessageReader::ReadStartScan(Hex("00000003 0001")));
    // These four bytes are a count of 1 with nothing after it, too short even for a type.
    EXPECT_FALSE(BridgeMessageReader::ReadStartScan(Hex("000000 01")));
    // A string that runs past the end.
    EXPECT_FALSE(BridgeMessageReader::ReadConnect(Hex("00000008 0005 00000010 0041"), name));
    // A field missing.
    EXPECT_FALSE(BridgeMessageReader::ReadDisconnectedEvent(Hex("00000008 0007 00000002 0041"), name, code));
    // A length field that disagrees with the data's count.
    EXPECT_FALSE(BridgeMessageReader::ReadDataEvent(
        Hex("00000015 000A 00000002 0041 00000001 00000001 01 00000005"), name, id, data));
    // The same frame with only the trailing length changed from 5 to 1 is accepted, so that
    // mismatch alone caused the refusal above.
    EXPECT_TRUE(BridgeMessageReader::ReadDataEvent(
        Hex("00000015 000A 00000002 0041 00000001 00000001 01 00000001"), name, id, data));
}

struct ExtractionCase
{
    const char* name;
    // Ascending stream offsets at which one chunk ends and the next begins; the end of the stream
    // is added by the test loop.
    QVector<int> cuts;
};

TEST(BridgeFrameExtractor, FramesComeOutWholeAndInOrderHoweverTheBytesArrive)
{
    const QByteArray first =
        BridgeMessageWriter::DataEvent(QStringLiteral("Temp 123-456"), 0x4A000102, Hex("0102030405"));
    const QByteArray second = BridgeMessageWriter::Reply(true);
    const QByteArray third = BridgeMessageWriter::DisconnectedEvent(QStringLiteral("x"), 0);
    const QByteArray stream = first + second + third;
    // The frames are 51, 7 and 16 bytes long, 74 in all. Offset 2 falls inside the first count, 10
    // and 30 inside the first frame, and the last case cuts at 51 + 7 + 3 = 61, within the third
    // frame's count.
    const ExtractionCase cases[] = {
        {"all at once", {}},
        {"byte by byte", {}},
        {"split inside the count", {2}},
        {"split inside the first frame", {10, 30}},
        {"the second and third merged", {first.size()}},
        // Two frames taken, a piece of the third left over for the next read.
        {"split inside the third frame", {first.size() + second.size() + 3}},
    };
    for (const ExtractionCase& c : cases) {
        BridgeFrameExtractor extractor;
        QVector<QByteArray> frames;
        QVector<int> cuts = c.cuts;
        // These cuts depend on the stream length, so they are filled in here. Wrapping the name in
        // QByteArray compares the text and not the pointers.
        if (QByteArray(c.name) == "byte by byte")
            for (int i = 1; i < stream.size(); ++i)
                cuts << i;
        int from = 0;
        // Without this final cut the tail would never be appended; with no other cuts it delivers
        // the whole stream as one chunk.
        cuts << stream.size();
        for (int cut : cuts) {
            extractor.Append(stream.mid(from, cut - from));
            from = cut;
            QByteArray frame;
            // One chunk can complete several frames, so the extractor is drained before the next
            // append.
            while (extractor.TakeFrame(frame))
                frames << frame;
        }
        // Must stop the test on a mismatch, since the lines below index three frames.
        ASSERT_EQ(frames.size(), 3) << c.name;
        EXPECT_EQ(frames[0], first) << c.name;
        EXPECT_EQ(frames[1], second) << c.name;
        EXPECT_EQ(frames[2], third) << c.name;
        EXPECT_EQ(extractor.GetBufferedSize(), 0) << c.name;
    }
}

TEST(BridgeFrameExtractor, BadCountsSpoilTheStreamForGood)
{
    // 0 and 1 cannot hold the two-byte type, and 00010001 is one above the largest count, 0x10000.
    // The other two are far too large, FFFFFFFF being -1 if read as signed.
    for (const char* count : {"00000000", "FFFFFFFF", "00000001", "7FFFFFFF", "00010001"}) {
        BridgeFrameExtractor extractor;
        extractor.Append(Hex(count) + Hex("0001"));
        QByteArray frame;
        EXPECT_FALSE(extractor.TakeFrame(frame)) << count;
        // For the oversized counts only two bytes have followed, so the verdict must come from the
        // count without waiting for the rest.
        EXPECT_TRUE(extractor.IsBad()) << count;
        // A well-formed frame arriving later must not revive the stream, since the frame boundary
        // is already lost.
        extractor.Append(BridgeMessageWriter::StartScan());
        EXPECT_FALSE(extractor.TakeFrame(frame)) << count;
    }
    // The largest frame allowed still passes.
    BridgeFrameExtractor extractor;
    // The type takes 2 of the 0x10000 counted bytes, hence the subtraction. The body is far longer
    // than a real Reply, which the extractor accepts because it does not check fields.
    QByteArray big = Hex("00010000 0003") + QByteArray(0x10000 - 2, '\1');
    extractor.Append(big);
    QByteArray frame;
    ASSERT_TRUE(extractor.TakeFrame(frame));
    // The frame keeps its four count bytes: 0x10000 + 4.
    EXPECT_EQ(frame.size(), 0x10004);
}

} // namespace
