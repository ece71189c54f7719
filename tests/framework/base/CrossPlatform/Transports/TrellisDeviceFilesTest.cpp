// The device's file system over request 0x90, against a recording owner.
#include "Transports/TrellisDeviceFiles.h"
#include "TrellisRequestRecorder.h"

#include <gtest/gtest.h>

#include <QtEndian>

// The open sends its header and path under one number and asks for the
// handle under the same number; numbers skip 0 when they wrap.
TEST(TrellisDeviceFiles, OpenAsksForTheHandleUnderItsOwnNumber)
{
    TrellisRequestRecorder owner;
    TrellisDeviceFiles files = owner.Make<TrellisDeviceFiles>();
    // The counter is advanced before use: 65534 gives 65535 for the first open, and the second
    // passes over 0 and takes 1.
    TrellisDeviceFiles::SetOpenRequestCounter(65534);
    // Handles arrive low byte first, so 34 12 is 0x1234.
    owner.answers = {QByteArray::fromHex("3412"), QByteArray::fromHex("0700")};

    EXPECT_EQ(files.OpenDeviceFile(QStringLiteral("\\a"), 0x01020304, 5, 6), 0x1234);
    EXPECT_EQ(files.OpenDeviceFile(QStringLiteral("\\a"), 0, 0, 0), 7);

    ASSERT_EQ(owner.sent.size(), 4);
    const TrellisSentRequest& open = owner.sent[0];
    EXPECT_FALSE(open.in);
    EXPECT_EQ(open.request, 0x90);
    EXPECT_EQ(open.value, 1);
    EXPECT_EQ(open.index, 65535);
    // A 28-byte header, then the path as UTF-16: two characters and a terminator at two bytes each
    // make 6.
    ASSERT_EQ(open.data.size(), 28 + 6);
    // The numeric arguments land at offsets 0, 4 and 16 of the header, each as a little-endian
    // 32-bit value.
    EXPECT_EQ(qFromLittleEndian<quint32>(open.data.constData()), 0x01020304u);
    EXPECT_EQ(qFromLittleEndian<quint32>(open.data.constData() + 4), 5u);
    EXPECT_EQ(qFromLittleEndian<quint32>(open.data.constData() + 16), 6u);
    EXPECT_EQ(open.data.mid(28), QByteArray::fromHex("5c0061000000"));
    EXPECT_TRUE(owner.sent[1].in);
    EXPECT_EQ(owner.sent[1].value, 14);
    EXPECT_EQ(owner.sent[1].index, 65535);
    EXPECT_EQ(owner.sent[2].index, 1) << "0 is never an open-request number";
    EXPECT_EQ(owner.sent[3].index, 1);
}

TEST(TrellisDeviceFiles, FailedOrShortAnswersGiveNoHandleOrEntry)
{
    TrellisRequestRecorder owner;
    TrellisDeviceFiles files = owner.Make<TrellisDeviceFiles>();

    // A path past 512 bytes is not cut down to another file's name.
    EXPECT_EQ(files.OpenDeviceFile(QString(256, QLatin1Char('a')), 0, 0, 0), 0);
    // 256 characters and the terminator need 514 bytes, so the open is refused before anything is
    // sent.
    EXPECT_TRUE(owner.sent.isEmpty());
    EXPECT_EQ(files.OpenDeviceFile(QString(255, QLatin1Char('a')), 0, 0, 0), 0)
        << "255 units and the terminator fit, but no handle came";
    // 255 characters and the terminator fill exactly 512 bytes, so both the open and the question
    // for its handle go out.
    EXPECT_EQ(owner.sent.size(), 2);

    owner.sent.clear();
    owner.failOut = true;
    EXPECT_EQ(files.OpenDeviceFile(QStringLiteral("\\a"), 0, 0, 0), 0);
    EXPECT_EQ(owner.sent.size(), 1) << "no handle is asked for after a failed open";
    owner.failOut = false;

    // One byte cannot hold a 16-bit entry, so it yields 0 just as an empty answer does.
    owner.answers = {QByteArray::fromHex("01")};
    EXPECT_EQ(files.GetNextDirectoryEntry(3), 0);
    owner.answers = {QByteArray()};
    EXPECT_EQ(files.GetNextDirectoryEntry(3), 0);
    owner.answers = {QByteArray::fromHex("0900")};
    EXPECT_EQ(files.GetNextDirectoryEntry(3), 9);

    uchar record[TrellisDeviceFiles::kDeviceFileRecordSize] = {};
    // One byte under the minimum is refused and the minimum itself accepted, although the request
    // still asks for a full record.
    owner.answers = {QByteArray(TrellisDeviceFiles::kDeviceFileMinimumRecord - 1, 'x')};
    EXPECT_FALSE(files.ReadDeviceFileBlock(2, record, false, false));
    owner.answers = {QByteArray(TrellisDeviceFiles::kDeviceFileMinimumRecord, 'x')};
    EXPECT_TRUE(files.ReadDeviceFileBlock(2, record, false, true));
    EXPECT_EQ(owner.sent.last().value, 19);
    EXPECT_EQ(owner.sent.last().length, TrellisDeviceFiles::kDeviceFileRecordSize);
}
