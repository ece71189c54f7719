/*
 * Tests a serial port driver that talks to an emulated USB bridge. Settings, purges and flushes
 * are control requests, which the bridge records in order. Received bytes take a longer path: a
 * data thread reads them from the bulk pipe into a ring, and ReadData empties the ring from the
 * caller's thread. Much of the code deals with that hand-over, including time-outs, a ring held by
 * another thread, overflow and failed reads. Tests that use the data thread build the port with
 * true and stop it before the bridge goes.
 */
#include "Transports/USBToSerialDriver.h"
#include "Transports/UsbDriver.h"
#include "emulators/UsbSerialBridgeEmulator.h"
#include "support/MessageCapture.h"
#include "support/TestTimeScale.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <thread>

#include <vector>

namespace {

using BridgeRequest = UsbSerialBridgeEmulator::Request;

// Keeps only the OUT requests, as pairs of request and value in the order sent. IN requests, such
// as the polls of Flush, are left out.
QVector<QPair<int, int>> OutRequests(const UsbSerialBridgeEmulator& bridge)
{
    QVector<QPair<int, int>> out;
    for (const BridgeRequest& r : bridge.GetRequests()) {
        if (!r.in)
            out.append({r.request, r.value});
    }
    return out;
}

struct RateCase
{
    int baud;
    int parity;
    int dataBits;
    int stopBits;
    int request;
    int value;
};

class BridgeRateTest : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(BridgeRateTest, SetParamsSendsFlowThenLineThenTheRateThenAReset)
{
    const RateCase& c = GetParam();
    UsbSerialBridgeEmulator bridge;
    USBToSerialDriver port(false);
    port.SetUsbDriver(&bridge);
    EXPECT_TRUE(port.SetParams(c.baud, c.parity, c.dataBits, c.stopBits));
    // The order is part of the check: the reset (16) comes last, after the rate has been sent.
    const QVector<QPair<int, int>> expected{{22, 1}, {19, 1}, {c.request, c.value}, {16, 0}};
    EXPECT_EQ(OutRequests(bridge), expected);
}

// Two of the rates, 125000 and 57600, go as request 18 with a small number, 6 and 13. The others
// go as request 17 with the rate itself as the value.
INSTANTIATE_TEST_SUITE_P(Rates, BridgeRateTest,
                         ::testing::Values(RateCase{125000, 0, 8, 1, 18, 6},
                                           RateCase{19200, 0, 8, 1, 17, 19200},
                                           RateCase{9600, 1, 7, 2, 17, 9600},
                                           RateCase{38400, 2, 8, 1, 17, 38400},
                                           RateCase{57600, 0, 8, 1, 18, 13},
                                           // The frame never travels: only the rate does.
                                           RateCase{125000, 2, 7, 2, 18, 6}));

TEST(USBToSerialDriver, WithoutADeviceOrWithARefusedRequestSetParamsFails)
{
    USBToSerialDriver port(false);
    EXPECT_EQ(port.GetUsbDriver(), nullptr);
    EXPECT_FALSE(port.SetParams(9600, 0, 8, 1));

    struct Case
    {
        int failing;
        QVector<QPair<int, int>> sent;
    };
    // Each case refuses one of the four requests. The list of what was sent ends with the refused
    // one, so SetParams stops there and doesn't go on to the next step.
    const Case cases[] = {{22, {{22, 1}}},
                          {19, {{22, 1}, {19, 1}}},
                          {17, {{22, 1}, {19, 1}, {17, 9600}}},
                          {16, {{22, 1}, {19, 1}, {17, 9600}, {16, 0}}}};
    for (const Case& c : cases) {
        UsbSerialBridgeEmulator bridge;
        port.SetUsbDriver(&bridge);
        EXPECT_EQ(port.GetUsbDriver(), &bridge);
        bridge.FailRequests(c.failing);
        EXPECT_FALSE(port.SetParams(9600, 0, 8, 1)) << c.failing;
        EXPECT_EQ(OutRequests(bridge), c.sent) << c.failing;
        // The port outlives this round's bridge, so it must let go of it before the bridge is
        // destroyed.
        port.SetUsbDriver(nullptr);
    }
    EXPECT_EQ(port.GetUsbDriver(), nullptr);
}

// Lets a test hold the ring as a slow data thread would.
class HeldRingPort : public USBToSerialDriver
{
public:
    // The 30 ms wait for the ring is shorter than the 50 ms read time-out used below, so a read
    // with that time-out also meets a ring it can't get.
    HeldRingPort() : USBToSerialDriver(true) { SetRingMutexWaitMs(30); }
    QMutex& Ring() { return GetRingMutex(); }
};

class BridgeTest : public ::testing::Test
{
protected:
    void SetUp() override { m_port.SetUsbDriver(&m_bridge); }
    // The thread uses both members, so it is stopped here, before either is destroyed. Each test
    // on this fixture thereby also checks that the stop succeeds.
    void TearDown() override { EXPECT_TRUE(m_port.StopDataThread()); }

    // Waits until the data thread has taken everything the device sent and
    // has handled it: once nothing is pending, the read that took the last
    // bytes has begun, so its number is at most the count then; a read begun
    // after that count means the thread has handled it.
    bool WaitDrained()
    {
        // A value of -1 means no count has been taken yet. If the count is 7 when nothing is
        // pending any more, the wait ends at 8. The caller must have sent everything beforehand,
        // as the count is taken only once.
        int lastTaker = -1;
        return WaitUntil([&] {
            if (m_bridge.GetPendingToHost() > 0)
                return false;
            const int reads = m_bridge.GetBulkReadCount();
            if (lastTaker < 0)
                lastTaker = reads;
            return reads > lastTaker;
        });
    }

    UsbSerialBridgeEmulator m_bridge;
    USBToSerialDriver m_port{true};
};

TEST_F(BridgeTest, BytesFromTheLineReachTheReaderAndWritesGoOutOnTheBulkEndpoint)
{
    // The peer answers every line it is sent.
    m_bridge.SetPeer([this](const QByteArray& written) { m_bridge.SendToHost("ack:" + written); });
    ASSERT_TRUE(m_port.WriteData("S?", 2));
    EXPECT_EQ(m_bridge.GetWrittenByHost(), QByteArray("S?"));

    char buffer[6] = {};
    int received = 0;
    // Exactly the 6 bytes of the answer are asked for, so the read can end as soon as they are
    // there; the 5000 is only an upper limit.
    ASSERT_TRUE(m_port.ReadData(buffer, 6, &received, ScaledMs(5000)));
    EXPECT_EQ(QByteArray(buffer, received), QByteArray("ack:S?"));
}

TEST_F(BridgeTest, ATimeOutOfZeroTakesWhatTheRingHoldsAndAWaitEndsAtItsTimeOut)
{
    m_bridge.SendToHost("xyz");
    // A read with a time-out of 0 doesn't wait for data, so the bytes must already be in the ring.
    ASSERT_TRUE(WaitDrained());
    char buffer[16] = {};
    int received = -1;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(m_port.ReadData(buffer, 16, &received, 0));
    EXPECT_EQ(QByteArray(buffer, received), QByteArray("xyz"));
    // An empty ring is not an error: the read returns true with a count of 0.
    EXPECT_TRUE(m_port.ReadData(buffer, 16, &received, 0));
    EXPECT_EQ(received, 0);
    EXPECT_LT(clock.elapsed(), ScaledMs(500));

    clock.restart();
    EXPECT_TRUE(m_port.ReadData(buffer, 16, &received, 120));
    EXPECT_EQ(received, 0);
    // The lower limit lies a little under the 120 asked for, to allow for coarse timers. Only the
    // upper limits are scaled, since a slow machine can make the wait longer but not shorter.
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_LT(clock.elapsed(), ScaledMs(2000));
}

TEST(USBToSerialDriver, ARingHeldLongerThanTheRingWaitGivesNothingThisTime)
{
    UsbSerialBridgeEmulator bridge;
    HeldRingPort port;
    port.SetUsbDriver(&bridge);
    bridge.SendToHost("xyz");
    char buffer[16] = {};
    int received = 0;
    // Takes the first bytes out, which shows that the data thread is running and leaves the ring
    // empty before it is locked. Only the count matters here, so each read may write to the start
    // of the buffer.
    ASSERT_TRUE(WaitUntil([&] {
        int got = 0;
        port.ReadData(buffer, 16, &got, 0);
        received += got;
        return received == 3;
    }));
    // One promise tells the test that the lock is taken, the other tells the holder to give it up.
    // Without the first, the reads below could run before the ring is held.
    std::promise<void> held;
    std::promise<void> release;
    std::thread holder([&] {
        QMutexLocker lock(&port.Ring());
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    for (int timeoutMs : {0, 50}) {
        // The -1 makes sure the 0 checked below was written by ReadData. Failing to get the ring
        // counts as no data, not as an error.
        received = -1;
        EXPECT_TRUE(port.ReadData(buffer, 16, &received, timeoutMs)) << timeoutMs;
        EXPECT_EQ(received, 0) << timeoutMs;
    }
    release.set_value();
    holder.join();

    // The port reads on once the ring is free again.
    bridge.SendToHost("abc");
    received = 0;
    ASSERT_TRUE(WaitUntil([&] {
        int got = 0;
        // The three bytes may arrive in pieces, so each read appends after what is already there.
        port.ReadData(buffer + received, 16 - received, &got, 0);
        received += got;
        return received == 3;
    }));
    EXPECT_EQ(QByteArray(buffer, 3), QByteArray("abc"));
    EXPECT_TRUE(port.StopDataThread());
}

TEST_F(BridgeTest, AFullRingOverflowsThenOneReadFailsAfterTheRingIsEmptied)
{
    MessageCapture messages;
    // 65525 bytes fit: with the margin of 10 the ring is one byte short of full.
    const int fits = USBToSerialDriver::kRingSize - USBToSerialDriver::kOverflowMargin - 1;
    QByteArray pattern(fits, '\0');
    // Neighbouring bytes differ, and the pattern repeats only after 256 bytes, so a lost or
    // misplaced byte shows up in the comparison.
    for (int i = 0; i < fits; ++i)
        pattern[i] = char(i * 7);
    m_bridge.SendToHost(pattern);
    ASSERT_TRUE(WaitDrained());
    EXPECT_TRUE(messages.GetLines().filter("overflow").isEmpty());

    // One byte more than fits sets the overflow flag, and the message must appear exactly once.
    m_bridge.SendToHost("!");
    ASSERT_TRUE(WaitDrained());
    EXPECT_EQ(messages.GetLines().filter("UsbToSerial Data thread overflow").size(), 1);

    // What the ring held is still read; the byte that did not fit is gone.
    std::vector<char> out(static_cast<size_t>(USBToSerialDriver::kRingSize));
    int received = 0;
    // The overflow doesn't fail this read: bytes stored before it are handed over first, and the
    // failure is reported only once the ring is empty.
    ASSERT_TRUE(m_port.ReadData(out.data(), int(out.size()), &received, 0));
    EXPECT_EQ(QByteArray(out.data(), received), pattern);
    // Bytes arriving while the flag stands are dropped.
    m_bridge.SendToHost("dropped");
    // The thread must have dealt with these bytes while the flag still stands. If they came after
    // the failing read below had cleared it, they would be stored and spoil the last check.
    ASSERT_TRUE(WaitDrained());

    EXPECT_FALSE(m_port.ReadData(out.data(), 16, &received, 0));
    EXPECT_EQ(received, 0);
    EXPECT_EQ(messages.GetLines().filter("ReadData failed due to overflow").size(), 1);
    // Once: the next read succeeds, and new bytes flow again.
    m_bridge.SendToHost("again");
    ASSERT_TRUE(m_port.ReadData(out.data(), 5, &received, ScaledMs(5000)));
    EXPECT_EQ(QByteArray(out.data(), received), QByteArray("again"));
}

TEST_F(BridgeTest, PurgeRxEmptiesTheRingAndClearsAnOverflow)
{
    // The whole ring size is more than the 65525 bytes that fit, so this overflows.
    m_bridge.SendToHost(QByteArray(USBToSerialDriver::kRingSize, 'a'));
    ASSERT_TRUE(WaitDrained());
    // Leaves only the requests of the two purges to compare: request 25 with value 1 for receiving
    // and 2 for transmitting.
    m_bridge.ClearRequests();
    m_port.PurgeRx();
    m_port.PurgeTx();
    EXPECT_EQ(OutRequests(m_bridge), (QVector<QPair<int, int>>{{25, 1}, {25, 2}}));
    char buffer[4];
    int received = -1;
    EXPECT_TRUE(m_port.ReadData(buffer, 4, &received, 0)); // no overflow report
    EXPECT_EQ(received, 0);
}

TEST_F(BridgeTest, AFailedBulkReadResetsTheInPipeAndReadingGoesOn)
{
    m_bridge.FailBulkReads(3);
    // Each failed read must be followed by a reset of the pipe, and the thread must then try
    // again.
    ASSERT_TRUE(WaitUntil([&] { return m_bridge.GetResetPipeCount() >= 3; }));
    m_bridge.SendToHost("ok");
    char buffer[2];
    int received = 0;
    ASSERT_TRUE(m_port.ReadData(buffer, 2, &received, ScaledMs(5000)));
    EXPECT_EQ(QByteArray(buffer, received), QByteArray("ok"));
    // Still 3 after good data has come through, so a read that succeeds resets nothing.
    EXPECT_EQ(m_bridge.GetResetPipeCount(), 3);
}

TEST(USBToSerialDriver, FlushPollsTheTransmitCountAtMostTenTimes)
{
    struct Case
    {
        int pending;
        int pollsUntilClear;
        bool failFirst;
        int expectedPolls;
    };
    // Nothing pending takes one poll. A count that clears after three polls is seen as clear on
    // the fourth. One that never clears (-1) is given up after ten, and a refused first poll ends
    // the flush at once.
    const Case cases[] = {{0, 0, false, 1}, {5, 3, false, 4}, {5, -1, false, 10}, {5, -1, true, 1}};
    for (const Case& c : cases) {
        UsbSerialBridgeEmulator bridge;
        USBToSerialDriver port(false);
        port.SetUsbDriver(&bridge);
        bridge.SetPendingTransmit(c.pending, c.pollsUntilClear);
        if (c.failFirst)
            bridge.FailRequests(23);
        port.Flush();
        int polls = 0;
        // Each poll is an IN request 23, and the comparison adds 1 for each of them.
        for (const BridgeRequest& r : bridge.GetRequests())
            polls += r.in && r.request == 23;
        EXPECT_EQ(polls, c.expectedPolls) << c.pending << " " << c.pollsUntilClear;
    }
}

TEST(USBToSerialDriver, StoppingTheDataThreadResetsTheBridgeAndEndsTheThread)
{
    UsbSerialBridgeEmulator bridge;
    auto port = std::make_unique<USBToSerialDriver>(true);
    port->SetUsbDriver(&bridge);
    // Waits until the thread has begun a bulk read, so the stop is tried on a thread that is at
    // work.
    ASSERT_TRUE(WaitUntil([&] { return bridge.GetBulkReadCount() > 0; }));
    EXPECT_TRUE(port->StopDataThread());
    EXPECT_TRUE(port->isFinished());
    // The stop leaves the bridge with the same reset request that ends SetParams, and nothing is
    // sent after it.
    EXPECT_EQ(OutRequests(bridge).back(), (QPair<int, int>{16, 0}));
    port.reset();
}

} // namespace

// A transport that claims more than a bulk read asked for has filled only the
// read's buffer: the ring takes that buffer and nothing from beyond it.
TEST(USBToSerialDriver, ABulkReadClaimingMoreThanItsBufferGivesOnlyTheBuffer)
{
    class OverclaimingBridge : public UsbDriver
    {
    public:
        bool BulkReadRequest(int, void* buffer, int length, int* transferred) override
        {
            *transferred = 0;
            // Only the first read delivers data. Later ones succeed with 0 bytes, so whatever is
            // received comes from that one claim.
            if (m_done.exchange(true))
                return true;
            // Fills exactly the buffer it was given but claims one byte more.
            std::memset(buffer, 'x', size_t(length));
            *transferred = length + 1;
            return true;
        }
        // Accepts every control request, so that the port's own requests don't fail in this test.
        bool VendorRequestOut(int, int, int, const void*, int) override { return true; }

    private:
        std::atomic<bool> m_done{false};
    } bridge;
    USBToSerialDriver port(true);
    port.SetUsbDriver(&bridge);
    // Twice the size of one bulk read, so a byte taken from beyond the read's buffer would have
    // room here and show in the count.
    QByteArray buffer(2 * USBToSerialDriver::kBulkReadSize, '\0');
    int received = 0;
    // The buffer can't be filled, so the read runs to its time-out and still returns true with the
    // bytes that came.
    ASSERT_TRUE(port.ReadData(buffer.data(), buffer.size(), &received, ScaledMs(300)));
    EXPECT_EQ(received, USBToSerialDriver::kBulkReadSize);
    EXPECT_EQ(buffer.left(received), QByteArray(USBToSerialDriver::kBulkReadSize, 'x'));
    EXPECT_TRUE(port.StopDataThread());
}
