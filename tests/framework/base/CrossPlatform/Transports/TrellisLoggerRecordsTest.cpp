// The handheld logger's requests, against a recording owner.
#include "Transports/TrellisLoggerRecords.h"
#include "TrellisRequestRecorder.h"

#include <gtest/gtest.h>

// Lists and tables count only the whole entries that came.
TEST(TrellisLoggerRecords, PartialAnswersCountWholeEntries)
{
    TrellisRequestRecorder owner;
    TrellisLoggerRecords logger = owner.Make<TrellisLoggerRecords>();
    quint16 entries[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    int received = -1;
    // Five bytes hold two whole two-byte entries, so the trailing 03 is dropped and entries[2]
    // keeps its 0xFFFF.
    owner.answers = {QByteArray::fromHex("0100"
                                         "0200"
                                         "03")};
    ASSERT_TRUE(logger.ReadLogFileList(entries, 4, &received));
    EXPECT_EQ(received, 2);
    EXPECT_EQ(entries[1], 2);
    EXPECT_EQ(entries[2], 0xFFFF);
    // All four entries are asked for, at two bytes each, however few come back.
    EXPECT_EQ(owner.sent[0].length, 8);

    quint32 words[3] = {};
    // Six bytes make one whole little-endian word, 78 56 34 12 for 0x12345678, and half of a
    // second one that is not counted.
    owner.answers = {QByteArray::fromHex("78563412"
                                         "0100")};
    ASSERT_TRUE(logger.ReadWordTable(2, 3, words, 3, &received));
    EXPECT_EQ(received, 1);
    EXPECT_EQ(words[0], 0x12345678u);

    quint32 size = 0;
    owner.answers = {QByteArray::fromHex("010203")};
    EXPECT_FALSE(logger.ReadLogFileSize(1, &size)) << "a size needs all four bytes";
    uchar record[10] = {};
    owner.answers = {QByteArray(9, 'x')};
    EXPECT_FALSE(logger.ReadIndexedRecord(1, record));
}

TEST(TrellisLoggerRecords, DeviceRecordIsSixOrTwelveBytes)
{
    TrellisRequestRecorder owner;
    TrellisLoggerRecords logger = owner.Make<TrellisLoggerRecords>();
    TrellisDeviceRecord record;
    // Seeded with 99 so that the zeros expected below can only come from the read itself.
    record.c = 99;
    record.d = 99;
    int received = 0;
    owner.answers = {QByteArray::fromHex("01000000"
                                         "0200")};
    ASSERT_TRUE(logger.ReadDeviceRecord(&record, &received));
    EXPECT_EQ(received, 6);
    EXPECT_EQ(record.a, 1u);
    EXPECT_EQ(record.b, 2);
    EXPECT_EQ(record.c, 0) << "a short record clears what it does not carry";
    EXPECT_EQ(record.d, 0u);

    owner.answers = {QByteArray::fromHex("01000000"
                                         "0200"
                                         "0300"
                                         "04000000")};
    ASSERT_TRUE(logger.ReadDeviceRecord(&record, &received));
    EXPECT_EQ(record.c, 3);
    EXPECT_EQ(record.d, 4u);

    // Eight bytes carry a and b and also c, but only the exact sizes 6 and 12 are accepted.
    owner.answers = {QByteArray::fromHex("0100000002000300")};
    EXPECT_FALSE(logger.ReadDeviceRecord(&record, &received));
}

TEST(TrellisLoggerRecords, ListsPastOneRequestAreRefusedWithoutARequest)
{
    TrellisRequestRecorder owner;
    TrellisLoggerRecords logger = owner.Make<TrellisLoggerRecords>();
    quint16 entry = 0;
    quint32 word = 0;
    // 32768 entries of two bytes are 65536 bytes, one more than a 16-bit request length can hold.
    // The refusal comes before the buffer is used, so a single entry is enough here.
    EXPECT_FALSE(logger.ReadLogFileList(&entry, 0xFFFF / 2 + 1, nullptr));
    EXPECT_FALSE(logger.ReadLogFileList(nullptr, 1, nullptr));
    // The same limit for four-byte words: 16384 of them are 65536 bytes.
    EXPECT_FALSE(logger.WriteWordTable(0, 0, &word, 0xFFFF / 4 + 1));
    EXPECT_FALSE(logger.ReadWordTable(0, 0, nullptr, 2, nullptr));
    EXPECT_TRUE(owner.sent.isEmpty());
    // A null table is accepted when the count is zero, and the empty request is still sent.
    EXPECT_TRUE(logger.WriteWordTable(0, 0, nullptr, 0));
    EXPECT_EQ(owner.sent.size(), 1);
}
