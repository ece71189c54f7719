// The log image of a wireless sensor: blocks, split records, periods and the
// start time, bounded fields and cut-off blocks; and the log memory's
// duration at the channels' periods.
#include "Interfaces/BLEInterface.h"
#include "Interfaces/BLELogImage.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

QByteArray LogBlock(int tag, const QByteArray& data)
{
    QByteArray block;
    block.append(char(tag));
    block.append(char(data.size() == 256 ? 0 : data.size()));
    return block + data;
}

QByteArray LogLe(quint64 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

struct LogCapture
{
    QVector<QPair<int, quint32>> periods;
    QVector<QPair<int, QByteArray>> records;
    BLELogImage::PeriodHandler Periods()
    {
        return [this](int channel, quint32 us) { periods.append(qMakePair(channel, us)); };
    }
    BLELogImage::RecordHandler Records()
    {
        return [this](int channel, const quint8* bytes, int length, int) {
            records.append(qMakePair(channel, QByteArray(reinterpret_cast<const char*>(bytes), length)));
        };
    }
};

} // namespace

TEST(BLELogImageTest, LengthZeroIsAFullBlockOf256Bytes)
{
    QByteArray samples;
    for (int i = 0; i < 256; ++i)
        samples.append(char(i));
    const QByteArray image = LogBlock(0x40, samples) + LogBlock(0x41, QByteArray("\x07\x08", 2));
    LogCapture capture;
    BLELogImage log({2, 2});
    log.Decode(image, true, capture.Periods(), capture.Records());
    ASSERT_EQ(capture.records.size(), 2);
    EXPECT_EQ(capture.records[0].first, 0);
    EXPECT_EQ(capture.records[0].second, samples);
    EXPECT_EQ(capture.records[1], qMakePair(1, QByteArray("\x07\x08", 2))) << "the next block follows the 256";
}

TEST(BLELogImageTest, RecordSplitAcrossBlocksWaitsForItsRest)
{
    // 3-byte records: 5 bytes give one record and keep two; the next block
    // of the channel completes the second, another channel's block between.
    const QByteArray image = LogBlock(0x40, QByteArray("\x01\x02\x03\x04\x05", 5)) +
                             LogBlock(0x41, QByteArray("\x09\x09", 2)) +
                             LogBlock(0x40, QByteArray("\x06\x07", 2));
    LogCapture capture;
    BLELogImage log({3, 2});
    log.Decode(image, true, capture.Periods(), capture.Records());
    ASSERT_EQ(capture.records.size(), 3);
    EXPECT_EQ(capture.records[0], qMakePair(0, QByteArray("\x01\x02\x03", 3)));
    EXPECT_EQ(capture.records[1].first, 1);
    EXPECT_EQ(capture.records[2], qMakePair(0, QByteArray("\x04\x05\x06", 3)));
    EXPECT_EQ(log.GetPendingBytes(0), 1);
}

TEST(BLELogImageTest, StartTimeOffsetAndPeriodsAreReadWhenTheirBlockHoldsThem)
{
    const qint64 start = 1600000000123;
    const QByteArray image = LogBlock(2, LogLe(quint64(start), 8)) + LogBlock(5, LogLe(250, 4)) +
                             LogBlock(4, QByteArray(1, 0) + LogLe(100000, 4)) +
                             LogBlock(4, QByteArray(1, 1) + LogLe(0, 4)) +
                             // Short blocks: their fields are not there to read.
                             LogBlock(2, LogLe(7, 3)) + LogBlock(5, LogLe(9, 2)) + LogBlock(4, QByteArray(2, 3)) +
                             LogBlock(0x77, QByteArray(4, 1)) + LogBlock(0x40, QByteArray("\x01\x02", 2));
    LogCapture capture;
    BLELogImage log({2});
    log.Decode(image, false, capture.Periods(), capture.Records());
    EXPECT_EQ(log.GetStartTime(), start);
    EXPECT_EQ(log.GetOffset(), 250u);
    EXPECT_EQ(log.GetStamp(), start + 250);
    ASSERT_EQ(capture.periods.size(), 2);
    EXPECT_EQ(capture.periods[0], qMakePair(0, quint32(100000)));
    EXPECT_EQ(capture.periods[1], qMakePair(1, quint32(0))) << "period 0: the channel was off";
    EXPECT_TRUE(capture.records.isEmpty()) << "the start-up read feeds no samples";
}

TEST(BLELogImageTest, BlockCutOffByTheEndOfTheImageEndsTheDecoding)
{
    QByteArray image = LogBlock(0x40, QByteArray("\x01\x02", 2)) + LogBlock(0x40, QByteArray(10, 5));
    image.chop(4);
    LogCapture capture;
    int asked = 0;
    BLELogImage log({2});
    log.Decode(image, true, capture.Periods(), capture.Records(), [&] { return ++asked > 5; });
    ASSERT_EQ(capture.records.size(), 1);
    EXPECT_EQ(capture.records[0].second, QByteArray("\x01\x02", 2));

    // A stop asked before a block ends the decoding there.
    LogCapture stopped;
    BLELogImage again({2});
    again.Decode(LogBlock(0x40, QByteArray(2, 1)) + LogBlock(0x40, QByteArray(2, 2)), true, stopped.Periods(),
                 stopped.Records(), [&] { return stopped.records.size() == 1; });
    EXPECT_EQ(stopped.records.size(), 1);
}

TEST(BLELoggingCapacityTest, MemoryLastsAtTheChannelsRates)
{
    // 2-byte records at 0.1 s: 40 bytes a second of 1 MiB.
    EXPECT_EQ(BLEInterface::LoggingCapacity(1048576, {qMakePair(2, 0.1)}), 26214);
    EXPECT_EQ(BLEInterface::LoggingCapacity(1048576, {qMakePair(2, 0.1), qMakePair(6, 1.0)}), 1048576 / 48);
    // A channel without a period adds nothing and divides nothing.
    EXPECT_EQ(BLEInterface::LoggingCapacity(1048576, {qMakePair(2, 0.1), qMakePair(4, 0.0)}), 26214);
    EXPECT_EQ(BLEInterface::LoggingCapacity(1048576, {qMakePair(4, 0.0)}), 0);
    EXPECT_EQ(BLEInterface::LoggingCapacity(1048576, {}), 0);
}
