#include "Transports/TrellisDriver.h"
#include "emulators/TrellisEmulator.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>

namespace {

EmulatedSensor ByteSensor(char value)
{
    EmulatedSensor sensor;
    sensor.records = [value](qint64, double, int size) { return QByteArray(size, value); };
    return sensor;
}

// The stream thread running against the emulator, which answers at once; the
// tests wait for outcomes, never for ticks.
class StreamThreadTest : public ::testing::Test
{
protected:
    StreamThreadTest()
    {
        device.AttachSensor(0, ByteSensor('a'));
        device.AttachSensor(1, ByteSensor('b'));
        driver = std::make_unique<TrellisDriver>(true);
        driver->SetUsbDriver(&device);
        driver->SetFifoCount(2);
        driver->SetSamplePeriod(0, 10, 4, 0, 0, 1, 0);
        driver->SetSamplePeriod(1, 10, 4, 0, 0, 1, 0);
    }
    ~StreamThreadTest() override { driver.reset(); }

    int Take(int channel, QByteArray* into)
    {
        char buffer[4096];
        int received = 0;
        driver->ReadStream(channel, buffer, sizeof buffer, 4, &received);
        *into += QByteArray(buffer, received);
        return received;
    }

    TrellisEmulator device{4, 2};
    std::unique_ptr<TrellisDriver> driver;
};

TEST_F(StreamThreadTest, TheThreadFillsTheFifosWhileStreaming)
{
    EXPECT_TRUE(driver->IsThreadRunning());
    ASSERT_TRUE(driver->StartStreaming({1, 1}));
    device.AdvanceTime(0.99); // a hundred records a channel
    QByteArray a;
    QByteArray b;
    ASSERT_TRUE(WaitUntil([&] {
        Take(0, &a);
        Take(1, &b);
        return a.size() >= 400 && b.size() >= 400;
    }));
    EXPECT_EQ(a, QByteArray(400, 'a'));
    EXPECT_EQ(b, QByteArray(400, 'b'));
    EXPECT_EQ(driver->GetStreamError(), 0);
}

// A device on a running clock: nothing ticks it, each read sees the records
// up to the clock's time and none beyond.
TEST_F(StreamThreadTest, ADeviceFollowingAClockStreamsUpToItsTimeWithoutTicks)
{
    std::atomic<double> now{0.0};
    device.FollowClock([&now] { return now.load(); });
    ASSERT_TRUE(driver->StartStreaming({1, 1}));
    now = 0.495; // records at 0 .. 0.49 s: fifty a channel
    QByteArray a;
    ASSERT_TRUE(WaitUntil([&] { return Take(0, &a), a.size() >= 200; }));
    QThread::msleep(50);
    Take(0, &a);
    EXPECT_EQ(a.size(), 200);
    now = 0.3; // a clock going back moves nothing
    EXPECT_NEAR(device.GetTime(), 0.495, 1e-12);
    now = 0.995;
    ASSERT_TRUE(WaitUntil([&] { return Take(0, &a), a.size() >= 400; }));
    EXPECT_EQ(a, QByteArray(400, 'a'));
    EXPECT_NEAR(device.GetTime(), 0.995, 1e-12);
}

TEST_F(StreamThreadTest, UnpluggingMidStreamEndsItWithAReadErrorAndKeepsTheData)
{
    device.SetBlockingStreamReads(true);
    ASSERT_TRUE(driver->StartStreaming({1, 1}));
    device.AdvanceTime(0.09); // ten records a channel: two blocks of 4 + 40 bytes
    ASSERT_TRUE(WaitUntil([&] { return device.GetStreamedByteCount() == 88; }));
    device.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !driver->IsStreaming(); }));
    EXPECT_EQ(driver->GetStreamError(), TrellisDriver::StreamReadError);
    QByteArray a;
    while (Take(0, &a) > 0) {
    }
    EXPECT_EQ(a, QByteArray(40, 'a'));
}

TEST_F(StreamThreadTest, DetachingCancelsAWaitingReadAndReportsNoError)
{
    device.SetBlockingStreamReads(true);
    device.SetSampleLimit(0);
    ASSERT_TRUE(driver->StartStreaming({1, -1}));
    // The thread blocks in a read on the silent device.
    ASSERT_TRUE(WaitUntil([&] { return device.GetStreamReadCount() >= 1; }));
    driver->SetUsbDriver(nullptr);
    EXPECT_EQ(driver->GetUsbDriver(), nullptr);
    EXPECT_FALSE(driver->IsStreaming());
    EXPECT_EQ(driver->GetStreamError(), 0);
    EXPECT_GE(device.GetAbortPipeCount(0x82), 1);
}

TEST_F(StreamThreadTest, DestroyingTheDriverStopsAThreadBlockedInARead)
{
    device.SetBlockingStreamReads(true);
    device.SetSampleLimit(0);
    ASSERT_TRUE(driver->StartStreaming({1, 1}));
    ASSERT_TRUE(WaitUntil([&] { return device.GetStreamReadCount() >= 1; }));
    driver.reset();
    EXPECT_GE(device.GetAbortPipeCount(0x82), 1);
    EXPECT_TRUE(device.GetRequests(0xF1).isEmpty()); // no read error was reported
}

// Re-attaching (new FIFOs) while the thread appends must neither crash nor
// lose the FIFO count; run under ThreadSanitizer by hand as well.
TEST_F(StreamThreadTest, ReplacingTheFifosWhileTheThreadAppendsIsSafe)
{
    device.SetFreeRunning(true);
    ASSERT_TRUE(driver->StartStreaming({1, 1}));
    for (int i = 0; i < 200; ++i) {
        driver->SetFifoCount(2 + (i % 3));
        QByteArray ignored;
        Take(i % 2, &ignored);
    }
    driver->StopStreaming(0, 0);
    driver->SetFifoCount(2);
    EXPECT_EQ(driver->GetFifoCount(), 2);
}

TEST(TrellisThread, StartsAndStopsOnRequest)
{
    TrellisDriver driver(false);
    EXPECT_FALSE(driver.IsThreadRunning());
    EXPECT_TRUE(driver.StartThread());
    EXPECT_TRUE(driver.IsThreadRunning());
    driver.StopThread();
    EXPECT_FALSE(driver.IsThreadRunning());
    EXPECT_TRUE(driver.StartThread());
    EXPECT_TRUE(driver.IsThreadRunning());
}

} // namespace
