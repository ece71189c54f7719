/*
 * Exercises vendor requests that travel over a pair of bulk endpoints instead of the control pipe.
 * A fixture attaches an emulated device to the driver, and a test calls EnableTunnel before it
 * expects tunnelled traffic. The emulator records requests and raw bulk writes, so tests compare
 * both the driver's return values and the exact bytes sent. Faults are armed on the emulator just
 * before the request they are to spoil, and a later good request then shows that the tunnel is
 * still in step. The last test checks the header encoding alone, with no device.
 */
#include "Transports/TrellisTunnel.h"
#include "Transports/TrellisDriver.h"
#include "emulators/TrellisEmulator.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>

namespace {

// A Trellis driver whose device offers the tunnel on endpoints 0x04 and 0x84.
class TunnelTest : public ::testing::Test
{
protected:
    TunnelTest()
    {
        // This only sets what the device will answer. The driver has no tunnel until a test calls
        // EnableTunnel, so a test may still replace the endpoints first.
        device.SetTunnelEndpoints(0x04, 0x84);
        device.SetInterfaceInfo(17, 3, QByteArray("L-extra"));
        driver.SetUsbDriver(&device);
    }
    // The driver is detached while both members are still alive, since it works on the device
    // through the bare pointer it was given.
    ~TunnelTest() override { driver.SetUsbDriver(nullptr); }
    // Picks request headers out of all writes to endpoint 0x04 by their size and their two leading
    // bytes. The 8 data bytes of an OUT request go to the same endpoint and are left out because a
    // header is 12 bytes long.
    QVector<QByteArray> Headers() const
    {
        QVector<QByteArray> headers;
        for (const QByteArray& write : device.GetBulkWrites(0x04)) {
            if (write.size() == TrellisTunnel::kRequestHeaderSize && write.startsWith("\x57\x13"))
                headers.append(write);
        }
        return headers;
    }
    // The sequence is little-endian in bytes 2 and 3, so ef be gives 0xBEEF. Without the uchar
    // casts a byte above 0x7F could be sign-extended and spoil the upper bits.
    static int Sequence(const QByteArray& header) { return uchar(header[2]) | (uchar(header[3]) << 8); }

    TrellisEmulator device{4};
    TrellisDriver driver{false};
};

TEST_F(TunnelTest, OneInEndpointOfTwoMakesTheTunnel)
{
    ASSERT_TRUE(driver.EnableTunnel());
    EXPECT_EQ(driver.GetTunnelOutEndpoint(), 0x04);
    EXPECT_EQ(driver.GetTunnelInEndpoint(), 0x84);
    EXPECT_EQ(driver.ReadProductId(), 4);
    // EnableTunnel sends no 0xED itself, so the single one recorded belongs to ReadProductId.
    const QVector<EmulatedRequest> requests = device.GetRequests(0xED);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].tunnelled);
}

struct EndpointCase
{
    int first;
    int second;
};

class NoTunnelTest : public TunnelTest, public ::testing::WithParamInterface<EndpointCase>
{
};

TEST_P(NoTunnelTest, LeavesTheDriverOnTheControlPipe)
{
    // Replaces the fixture's good pair before the driver asks for it.
    device.SetTunnelEndpoints(GetParam().first, GetParam().second);
    EXPECT_FALSE(driver.EnableTunnel());
    EXPECT_EQ(driver.GetTunnelInEndpoint(), 0);
    EXPECT_EQ(driver.ReadProductId(), 4);
    EXPECT_FALSE(device.GetRequests(0xED).at(0).tunnelled);
}

// Bit 7 of an endpoint address marks IN. The pairs are two IN, two OUT, and two in which one
// address has endpoint number 0, which USB keeps for control transfers (0x80 is number 0 with the
// IN bit set).
INSTANTIATE_TEST_SUITE_P(Answers, NoTunnelTest,
                         ::testing::Values(EndpointCase{0x84, 0x85}, EndpointCase{0x04, 0x05},
                                           EndpointCase{0x00, 0x84}, EndpointCase{0x04, 0x80}));

TEST_F(TunnelTest, AFailedEndpointRequestLeavesNoTunnel)
{
    // The tunnel is made first so that the failed second attempt has something to take down: the
    // old endpoints must not survive it.
    ASSERT_TRUE(driver.EnableTunnel());
    device.FailRequests(0xF0);
    EXPECT_FALSE(driver.EnableTunnel());
    EXPECT_EQ(driver.GetTunnelOutEndpoint(), 0);
}

TEST_F(TunnelTest, HeadersAreExactAndInAndOutCountersAdvanceApart)
{
    ASSERT_TRUE(driver.EnableTunnel());
    device.ClearRequests();
    int id = 0;
    ASSERT_TRUE(driver.ReadInterfaceInfo(&id, nullptr));
    // The first argument travels in the header's index (0200) and the rest in the data: 50 as
    // 3200, 7 as 0700, then 0, 1, 1, 0 as one byte each.
    ASSERT_TRUE(driver.SetSamplePeriod(2, 50, 7, 0, 1, 1, 0));
    ASSERT_TRUE(driver.ReadInterfaceInfo(&id, nullptr));
    ASSERT_TRUE(driver.SetSamplePeriod(2, 50, 7, 0, 1, 1, 0));
    const QVector<QByteArray> headers = Headers();
    ASSERT_EQ(headers.size(), 4);
    EXPECT_EQ(headers[0].left(2), QByteArray::fromHex("5713"));
    EXPECT_EQ(headers[0].mid(4), QByteArray::fromHex("80f2000000003f00"));
    EXPECT_EQ(headers[1].mid(4), QByteArray::fromHex("0081000002000800"));
    // IN and OUT requests alternate, so a shared counter would give 2 here. The cast keeps the
    // difference at 1 when the 16-bit counter wraps from 0xFFFF to 0.
    EXPECT_EQ(quint16(Sequence(headers[2]) - Sequence(headers[0])), 1);
    EXPECT_EQ(quint16(Sequence(headers[3]) - Sequence(headers[1])), 1);
    // The OUT data follows its header.
    const QVector<QByteArray> writes = device.GetBulkWrites(0x04);
    // Write 0 is the IN header, write 1 the OUT header and write 2 its data.
    EXPECT_EQ(writes[2], QByteArray::fromHex("3200070000010100"));
    EXPECT_EQ(device.GetRecordSize(2), 7);
}

TEST_F(TunnelTest, AReplyOfNoDataNeedsNoSecondReadAndLeavesTheCountAlone)
{
    ASSERT_TRUE(driver.EnableTunnel());
    int transferred = 99;
    uchar buffer[4];
    // The request succeeds though the count stays at 99, so a caller who needs the count must set
    // it before the call.
    EXPECT_TRUE(driver.VendorRequestIn(0x8A, 1, 0, buffer, 4, &transferred));
    EXPECT_EQ(transferred, 99);
    EXPECT_TRUE(device.IsHostAttached());
}

class RefusedReplyTest : public TunnelTest, public ::testing::WithParamInterface<TrellisEmulator::TunnelFault>
{
};

TEST_P(RefusedReplyTest, FailsTheRequestAndTheNextOneStartsInStep)
{
    ASSERT_TRUE(driver.EnableTunnel());
    // The fault spoils one reply only, which is why it is armed again below for the OUT request.
    device.CorruptNextTunnelReply(GetParam());
    int id = -1;
    EXPECT_FALSE(driver.ReadInterfaceInfo(&id, nullptr));
    EXPECT_EQ(id, -1);
    // A remainder of the spoiled reply must not be taken as this request's answer.
    EXPECT_EQ(driver.ReadProductId(), 4);
    device.CorruptNextTunnelReply(GetParam());
    EXPECT_FALSE(driver.SetHostAttached(1));
    EXPECT_TRUE(driver.ReadInterfaceInfo(&id, nullptr));
    EXPECT_EQ(id, 17);
}

INSTANTIATE_TEST_SUITE_P(Faults, RefusedReplyTest,
                         ::testing::Values(TrellisEmulator::TunnelFault::BadSignature,
                                           TrellisEmulator::TunnelFault::BadStatus,
                                           TrellisEmulator::TunnelFault::Oversize,
                                           TrellisEmulator::TunnelFault::ShortHeader,
                                           TrellisEmulator::TunnelFault::NoReply));

TEST_F(TunnelTest, AnOutRequestNeedsAnEmptySuccessfulReply)
{
    ASSERT_TRUE(driver.EnableTunnel());
    EXPECT_TRUE(driver.SetSamplePeriod(0, 10, 2, 0, 0, 1, 0));
    // Two ways to fail are tried in turn: the device refuses the request, then the bulk write
    // itself fails. The last call succeeds, so neither failure outlasts the call it hit.
    device.FailRequests(0x81);
    EXPECT_FALSE(driver.SetSamplePeriod(0, 10, 2, 0, 0, 1, 0));
    device.FailBulk(0x04);
    EXPECT_FALSE(driver.SetSamplePeriod(0, 10, 2, 0, 0, 1, 0));
    EXPECT_TRUE(driver.SetSamplePeriod(0, 10, 2, 0, 0, 1, 0));
}

// The device goes between taking a request and answering it: that request and
// the ones after it fail without touching their outputs, and once it is back
// the tunnel carries requests in step again.
TEST_F(TunnelTest, UnpluggingBetweenRequestAndReplyFailsCleanlyAndTheTunnelRecovers)
{
    ASSERT_TRUE(driver.EnableTunnel());
    device.CorruptNextTunnelReply(TrellisEmulator::TunnelFault::Unplug);
    int id = -1;
    int transferred = 77;
    uchar buffer[8] = {};
    EXPECT_FALSE(driver.VendorRequestIn(0xF2, 0, 0, buffer, 8, &transferred));
    EXPECT_EQ(transferred, 77);
    EXPECT_FALSE(device.IsPlugged());
    // With the device gone, both directions must fail, and id must keep its -1.
    EXPECT_FALSE(driver.SetSamplePeriod(0, 10, 2, 0, 0, 1, 0));
    EXPECT_FALSE(driver.ReadInterfaceInfo(&id, nullptr));
    EXPECT_EQ(id, -1);

    // EnableTunnel isn't called again: the driver's requests work as soon as the device is back.
    device.Replug();
    EXPECT_TRUE(driver.ReadInterfaceInfo(&id, nullptr));
    EXPECT_EQ(id, 17);
    EXPECT_EQ(driver.ReadProductId(), 4);
}

// Two threads sharing one tunnel: each reply must reach the request that asked
// for it, so the request/reply pairs may never interleave.
TEST_F(TunnelTest, RequestsFromTwoThreadsNeverTakeEachOthersReplies)
{
    ASSERT_TRUE(driver.EnableTunnel());
    // Both threads count their mistakes here, so the counter is atomic.
    std::atomic<int> wrong{0};
    QThread* other = QThread::create([this, &wrong] {
        for (int i = 0; i < 300; ++i) {
            if (driver.ReadProductId() != 4)
                ++wrong;
        }
    });
    other->start();
    for (int i = 0; i < 300; ++i) {
        // Starting from 0 in each round makes an output that was left unwritten count as wrong,
        // since the device reports 17 and 3.
        int id = 0;
        int revision = 0;
        if (!driver.ReadInterfaceInfo(&id, &revision) || id != 17 || revision != 3)
            ++wrong;
    }
    // The thread must have ended before it is deleted, and before the count is read for the final
    // check.
    other->wait();
    delete other;
    EXPECT_EQ(wrong, 0);
}

// Pins the 12-byte layout: signature, sequence, direction (80 for IN), request, value, index and
// length, with 16-bit fields low byte first. Value 0x1234 becomes 34 12 and index 0x3400 becomes
// 00 34.
TEST(TrellisTunnel, RequestHeaderRoundTrips)
{
    TrellisTunnel::Request request;
    request.signature = TrellisTunnel::kRequestSignature;
    request.sequence = 0xBEEF;
    request.in = true;
    request.request = 0xFB;
    request.value = 0x1234;
    request.index = 0x3400;
    request.length = 8;
    uchar bytes[12];
    TrellisTunnel::EncodeRequest(bytes, request);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(bytes), 12),
              QByteArray::fromHex("5713efbe80fb341200340800"));
    const TrellisTunnel::Request back = TrellisTunnel::DecodeRequest(bytes);
    EXPECT_EQ(back.sequence, 0xBEEF);
    EXPECT_TRUE(back.in);
    EXPECT_EQ(back.index, 0x3400);
}

} // namespace
