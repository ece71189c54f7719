/*
 * Checks how TrellisDriver starts, decodes, ends and stops a stream, with the test itself standing
 * in for the stream thread. A typical test sets up channels, starts the stream, lets the emulator
 * produce records or injects raw bytes, then polls so that the driver moves them into per-channel
 * FIFOs, which ReadStream empties. With one channel the stream is bare records; with several it is
 * blocks of C3, channel number, 16-bit little-endian length, then data. Start must come before
 * time is advanced or bytes are injected, and nothing arrives until a poll. The last tests use a
 * recording device, or none, to look at stop requests and queued bytes alone.
 */
#include "Transports/TrellisDriver.h"
#include "emulators/TrellisEmulator.h"
#include "fakes/RecordingUsbDriver.h"
#include "support/MessageCapture.h"

#include <gtest/gtest.h>

namespace {

// A record of 3 bytes: the channel, then the record index (little-endian).
EmulatedSensor CountingSensor(int channel)
{
    EmulatedSensor sensor;
    sensor.records = [channel](qint64 index, double, int size) {
        QByteArray record(size, '\0');
        record[0] = char(channel);
        // The index needs bytes 1 and 2, so shorter records carry the channel alone. It wraps
        // after 65536 records; index 258 gives 02 01.
        if (size > 2) {
            record[1] = char(index & 0xFF);
            record[2] = char((index >> 8) & 0xFF);
        }
        return record;
    };
    return sensor;
}

// Builds the expectation with the generator the emulated sensor uses, so the two cannot drift
// apart. The size 3 must match the record size set in SetUpChannels.
QByteArray ExpectedRecords(int channel, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += CountingSensor(channel).records(i, 0.0, 3);
    return bytes;
}

// A stream driven by hand: no stream thread, each pass run by the test.
class StreamTest : public ::testing::Test
{
protected:
    // The FIFOs are created before the sample periods are set. A failed ASSERT here leaves this
    // helper but not the calling test, which carries on.
    void SetUpChannels(int channels)
    {
        driver.SetUsbDriver(&device);
        driver.SetFifoCount(channels);
        for (int i = 0; i < channels; ++i) {
            device.AttachSensor(i, CountingSensor(i));
            ASSERT_TRUE(driver.SetSamplePeriod(i, 50, 3, 0, 0, 1, 0));
        }
    }
    // Reads in units of one byte, so a partial record would show up too. The loop ends on a false
    // return or on zero bytes, which covers both an ended stream and a running one with nothing
    // queued.
    QByteArray Drain(int channel)
    {
        QByteArray all;
        char buffer[4096];
        int received = 0;
        while (driver.ReadStream(channel, buffer, sizeof buffer, 1, &received) && received > 0)
            all += QByteArray(buffer, received);
        return all;
    }
    void Poll(int passes)
    {
        for (int i = 0; i < passes; ++i)
            driver.PollStreamOnce();
    }
    ~StreamTest() override { driver.SetUsbDriver(nullptr); }

    // Declared before the driver, so it is destroyed after it and the driver's pointer stays valid
    // throughout.
    TrellisEmulator device{4, 4};
    TrellisDriver driver{false};
};

TEST_F(StreamTest, AStartWithEveryChannelOffSendsNothing)
{
    SetUpChannels(2);
    device.ClearRequests();
    // A code of -1 switches a channel off.
    EXPECT_TRUE(driver.StartStreaming({-1, -1}));
    EXPECT_TRUE(device.GetRequests().isEmpty());
    EXPECT_FALSE(driver.IsStreaming());
}

TEST_F(StreamTest, AStartWithoutFifosFails)
{
    driver.SetUsbDriver(&device);
    EXPECT_FALSE(driver.StartStreaming({1}));
    EXPECT_TRUE(device.GetRequests().isEmpty());
}

TEST_F(StreamTest, OneChannelSendsItsCodeInTheValueAndStreamsRawRecords)
{
    SetUpChannels(1);
    ASSERT_TRUE(driver.StartStreaming({0x0123}));
    // 0x82 is both the start request's code and the number of the bulk pipe the stream is read
    // from.
    const QVector<EmulatedRequest> start = device.GetRequests(0x82);
    ASSERT_EQ(start.size(), 1);
    EXPECT_EQ(start[0].value, 0x0123);
    EXPECT_TRUE(start[0].data.isEmpty());
    EXPECT_EQ(device.GetResetPipeCount(0x82), 1);
    EXPECT_TRUE(driver.IsStreaming());
    EXPECT_FALSE(device.IsFramedStream());

    device.AdvanceTime(0.2); // records at 0, 0.05 ... 0.2
    Poll(1);
    EXPECT_EQ(Drain(0), ExpectedRecords(0, 5));
}

TEST_F(StreamTest, SeveralChannelsSendEveryCodeAsData)
{
    SetUpChannels(3);
    ASSERT_TRUE(driver.StartStreaming({5, -1, 7}));
    const QVector<EmulatedRequest> start = device.GetRequests(0x82);
    ASSERT_EQ(start.size(), 1);
    EXPECT_EQ(start[0].value, 0);
    // Each code is a 16-bit little-endian word, and an off channel keeps its place: 5, -1, 7
    // become 0500, ffff, 0700.
    EXPECT_EQ(start[0].data.toHex(), QByteArray("0500ffff0700"));
    EXPECT_TRUE(device.IsFramedStream());
}

class SplitReadTest : public StreamTest, public ::testing::WithParamInterface<int>
{
};

// Blocks split across reads anywhere (inside the header or the data) are put
// back together.
TEST_P(SplitReadTest, BlocksSplitAcrossReadsAreReassembled)
{
    SetUpChannels(2);
    device.SetMaxReadSize(GetParam());
    ASSERT_TRUE(driver.StartStreaming({1, 1}));
    device.AdvanceTime(0.45); // ten records a channel
    // Ten records make 30 data bytes a channel, or 34 with a 4-byte header. At one byte a read,
    // two such blocks take 68 reads, so 200 passes leave ample room.
    Poll(200);
    EXPECT_EQ(driver.GetStreamError(), 0);
    EXPECT_EQ(Drain(0), ExpectedRecords(0, 10));
    EXPECT_EQ(Drain(1), ExpectedRecords(1, 10));
}

// Sizes 1 to 3 cut inside the 4-byte header; 33 stops one byte short of a 34-byte block; 4096
// takes everything in one read.
INSTANTIATE_TEST_SUITE_P(ReadSizes, SplitReadTest, ::testing::Values(1, 2, 3, 5, 7, 33, 4096));

struct BadStreamCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    const char* bytes;
    int error;
    const char* message;
};

class BadStreamTest : public StreamTest, public ::testing::WithParamInterface<BadStreamCase>
{
};

TEST_P(BadStreamTest, EndsTheStreamWithItsErrorAndKeepsEarlierData)
{
    SetUpChannels(2);
    device.SetSampleLimit(0); // only the injected bytes
    ASSERT_TRUE(driver.StartStreaming({1, 1}));
    // A valid block for channel 0 comes first: length 0200 is 2, and the data 41 42 is "AB". The
    // faulty bytes follow directly where the next signature is due.
    device.InjectStreamBytes(QByteArray::fromHex("c300020041") + QByteArray::fromHex("42") +
                             QByteArray::fromHex(GetParam().bytes));
    MessageCapture capture;
    Poll(1);
    EXPECT_EQ(driver.GetStreamError(), GetParam().error);
    EXPECT_FALSE(driver.IsStreaming());
    EXPECT_TRUE(capture.GetLines().contains(GetParam().message));
    EXPECT_EQ(Drain(0), QByteArray("AB"));
    char buffer[4];
    // Starts at -1 to prove that a failing ReadStream still writes 0.
    int received = -1;
    EXPECT_FALSE(driver.ReadStream(0, buffer, 4, 1, &received));
    EXPECT_EQ(received, 0);
}

// F0 in the channel byte reports a device overflow rather than a channel number. C4 is not the
// signature C3, and channel 5 does not exist when only two FIFOs are set up.
INSTANTIATE_TEST_SUITE_P(
    Streams, BadStreamTest,
    ::testing::Values(BadStreamCase{"DeviceOverflow", "c3f00000", 2, "Trellis Hardware FIFO overflow"},
                      BadStreamCase{"BadSignature", "c400", 4, "Bad Trellis stream channel signature"},
                      BadStreamCase{"NoSuchChannel", "c3050100", 4, "Bad Trellis stream channel number"}),
    [](const ::testing::TestParamInfo<BadStreamCase>& info) { return std::string(info.param.name); });

TEST_F(StreamTest, AnEmptyBlockIsFollowedByASignature)
{
    SetUpChannels(2);
    device.SetSampleLimit(0);
    ASSERT_TRUE(driver.StartStreaming({1, 1}));
    // Channel 0 sends length 0, so the very next byte must be taken as a signature, not as data.
    // Channel 1 then sends one byte, 5A, which is "Z".
    device.InjectStreamBytes(QByteArray::fromHex("c3000000"
                                                 "c3010100"
                                                 "5a"));
    Poll(1);
    EXPECT_EQ(driver.GetStreamError(), 0);
    EXPECT_EQ(Drain(1), QByteArray("Z"));
}

TEST_F(StreamTest, AFullFifoEndsTheStreamWithError3)
{
    SetUpChannels(1);
    device.SetFreeRunning(true);
    ASSERT_TRUE(driver.StartStreaming({1}));
    MessageCapture capture;
    // Full reads fill the FIFO, and the extra pass brings bytes that no longer fit. What was
    // queued before the overflow stays readable, exactly kFifoSize bytes.
    Poll(TrellisDriver::kFifoSize / TrellisDriver::kStreamReadSize + 1);
    EXPECT_EQ(driver.GetStreamError(), TrellisDriver::StreamFifoOverflow);
    EXPECT_TRUE(capture.GetLines().contains("Trellis stream fifo overflow"));
    EXPECT_EQ(Drain(0).size(), TrellisDriver::kFifoSize);
}

TEST_F(StreamTest, AReadErrorAsksTheChannelStatusAndResetsThePipe)
{
    SetUpChannels(1);
    ASSERT_TRUE(driver.StartStreaming({1}));
    device.FailBulk(0x82);
    MessageCapture capture;
    Poll(1);
    EXPECT_EQ(driver.GetStreamError(), TrellisDriver::StreamReadError);
    EXPECT_TRUE(capture.GetLines().contains("Trellis stream read error"));
    EXPECT_EQ(device.GetRequests(0xF1).size(), 1);
    EXPECT_EQ(device.GetResetPipeCount(0x82), 2); // at the start and after the error

    // The device reports its own FIFO overflow in the status.
    ASSERT_TRUE(driver.StartStreaming({1}));
    // A new start clears the error left by the previous stream.
    EXPECT_EQ(driver.GetStreamError(), 0);
    // With this status code the same failed read is reported as a hardware overflow instead of a
    // read error.
    device.SetChannelStatusCode(0, 2);
    device.FailBulk(0x82);
    Poll(1);
    EXPECT_EQ(driver.GetStreamError(), TrellisDriver::StreamHardwareOverflow);
}

TEST_F(StreamTest, DataStaysReadableAfterStop)
{
    SetUpChannels(1);
    ASSERT_TRUE(driver.StartStreaming({1}));
    device.AdvanceTime(0.1);
    Poll(1);
    ASSERT_TRUE(driver.StopStreaming(0, 0x1FFF));
    const QVector<EmulatedRequest> stop = device.GetRequests(0x83);
    ASSERT_EQ(stop.size(), 1);
    // 0x1FFF is limited to the eleven-bit maximum 0x7FF. This input gives the same result for
    // masking and for clamping.
    EXPECT_EQ(stop[0].value, 0x7FF);
    EXPECT_TRUE(stop[0].data.isEmpty());
    Poll(1); // the thread's next pass notices the stop
    EXPECT_FALSE(driver.IsStreaming());
    char buffer[4];
    int received = 0;
    // Records at 0, 0.05 and 0.1 s left 9 bytes. The 4-byte buffer has room for one whole 3-byte
    // record, so each read returns 3 and the fourth finds nothing.
    EXPECT_TRUE(driver.ReadStream(0, buffer, 4, 3, &received));
    EXPECT_EQ(received, 3);
    EXPECT_TRUE(driver.ReadStream(0, buffer, 4, 3, &received));
    EXPECT_TRUE(driver.ReadStream(0, buffer, 4, 3, &received));
    EXPECT_FALSE(driver.ReadStream(0, buffer, 4, 3, &received));
    EXPECT_EQ(received, 0);
    EXPECT_FALSE(driver.ReadStream(5, buffer, 4, 1, &received));
}

// SetFifoCount replaces the count instead of adding to it, accepts 0, and caps large values at
// 256.
TEST_F(StreamTest, ReattachingKeepsExactlyTheChannelCount)
{
    driver.SetFifoCount(4);
    driver.SetFifoCount(4);
    EXPECT_EQ(driver.GetFifoCount(), 4);
    driver.SetFifoCount(0);
    EXPECT_EQ(driver.GetFifoCount(), 0);
    driver.SetFifoCount(100000);
    EXPECT_EQ(driver.GetFifoCount(), 256);
}

TEST(TrellisStopOptions, TheProduct8LoggerSendsAStopByteAndDrainsTwice)
{
    RecordingUsbDriver device;
    device.productId = 8;
    device.SetAnswer(QByteArray::fromHex("0002"));
    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);
    ASSERT_TRUE(driver.ConfigureStopOptions());
    // Drops whatever was recorded during configuration, so the stop request is the only one
    // counted.
    device.requests.clear();
    ASSERT_TRUE(driver.StopStreaming(3, 9));
    ASSERT_EQ(device.requests.size(), 1);
    EXPECT_EQ(device.requests[0].data, QByteArray(1, '\0'));
    EXPECT_EQ(device.requests[0].index, 3);
    EXPECT_EQ(device.bulkReads, QVector<int>({0x82, 0x82}));

    device.SetAnswer(QByteArray::fromHex("0001")); // version 1: no drain
    // The stop options change only through this call, so it is repeated after each new answer or
    // product id.
    ASSERT_TRUE(driver.ConfigureStopOptions());
    device.bulkReads.clear();
    driver.StopStreaming(0, 0);
    EXPECT_TRUE(device.bulkReads.isEmpty());

    device.productId = 4;
    ASSERT_TRUE(driver.ConfigureStopOptions());
    device.requests.clear();
    driver.StopStreaming(0, 0);
    EXPECT_TRUE(device.requests[0].data.isEmpty());
    driver.SetUsbDriver(nullptr);
}

TEST(TrellisQueue, IgnoresBytesOnceTheStreamEnded)
{
    TrellisDriver driver(false);
    driver.SetFifoCount(2);
    // The block is well formed, one byte "Z" for channel 0, but no stream was started, so it is
    // discarded. The length is passed explicitly because the bytes contain zeros.
    driver.QueueStreamBytes(reinterpret_cast<const uchar*>("\xC3\x00\x01\x00Z"), 5);
    char buffer[4];
    int received = -1;
    EXPECT_FALSE(driver.ReadStream(0, buffer, 4, 1, &received));
    EXPECT_EQ(received, 0);
}

} // namespace
