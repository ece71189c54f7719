/*
 * Checks the wireless-link USB driver from the bytes of one packet up to the manager that hands
 * drivers out. The first tests build, parse and reassemble packets with no link behind them. The
 * fixture tests then put a driver on an emulated link: a vendor request becomes one packet, the
 * emulator answers, and received bytes reach the waiting caller through ProcessReceived. Opening
 * already costs an identity request, so the emulator must be answering at that moment; tests that
 * need a mute link silence it afterwards, unless a failed opening is the point. Requests block
 * their caller, so tests that answer by hand send them from a second thread. The manager tests add
 * announcing, stashing, dropping and reopening of links.
 */
#include "Transports/SkytetherUsbDriver.h"
#include "Transports/ISerialPort.h"
#include "Transports/IapPacket.h"
#include "Transports/IapPacketAssembler.h"
#include "Transports/SerialPort.h"
#include "Transports/SkytetherUsbDriverMgr.h"
#include "Transports/TrellisDriver.h"
#include "Transports/UsbTransportConfig.h"
#include "emulators/IapLinkEmulator.h"
#include "emulators/TrellisEmulator.h"
#include "fakes/RecordingUsbEventHandler.h"
#include "support/MessageCapture.h"
#include "support/TestTimeScale.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <future>
#include <vector>

namespace {

// Adds the bytes from index from through index to, both ends included, and keeps the low eight
// bits. Callers must keep to inside the array.
uchar SumOf(const QByteArray& bytes, int from, int to)
{
    uchar sum = 0;
    for (int i = from; i <= to; ++i)
        sum = uchar(sum + uchar(bytes[i]));
    return sum;
}

// ---- the packets, without a link

TEST(IapPacket, AnInRequestIsTwentyFourBytesWithBothChecksumsAndNoData)
{
    // The framing fields are big-endian and the request fields little-endian: transaction 0x0102
    // travels as 01 02, but value 0x1234 as 34 12. The length field holds 0x13 = 19, the bytes
    // after it without the closing checksum, so the packet is 4 + 19 + 1 = 24 bytes long.
    const QByteArray p = IapPacket::BuildRequest(true, 0xED, 0x1234, 0x0056, nullptr, 2, 0x0102, 0x10);
    ASSERT_EQ(p.size(), 24);
    EXPECT_EQ(p.left(13).toHex(), QByteArray("5500001300430102"
                                             "0001af78e6"));
    // 0x80 marks the IN direction and 0x10 is the toggle passed as the last argument. The OUT
    // request in the next test has neither and carries a bare 0x42.
    EXPECT_EQ(uchar(p[13]), 0x42 | 0x10 | 0x80);
    EXPECT_EQ(uchar(p[14]), 0xED);
    EXPECT_EQ(p.mid(15, 6).toHex(), QByteArray("020034125600"));
    // The inner checksum is a plain sum of the eight request bytes, here 0x25D cut to 0x5D. The
    // outer one is chosen so that everything after the start byte adds up to zero, which makes the
    // last byte 0xDF.
    EXPECT_EQ(uchar(p[21]), SumOf(p, 13, 20));
    EXPECT_EQ(uchar(p[22]), 0x00);
    EXPECT_EQ(SumOf(p, 1, 23), 0);
}

TEST(IapPacket, AnOutRequestCarriesItsDataAndItsDataChecksum)
{
    QByteArray data(8192, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 13);
    const QByteArray p = IapPacket::BuildRequest(false, 0x02, 1, 2, data.constData(), 8192, 7, 0);
    ASSERT_EQ(p.size(), 8216);
    // Same layout as the empty request with the data put in before the data checksum: 19 + 8192 =
    // 8211 in the length field, and 24 + 8192 = 8216 bytes in all.
    EXPECT_EQ(uchar(p[2]) << 8 | uchar(p[3]), 19 + 8192);
    EXPECT_EQ(uchar(p[13]), 0x42);
    EXPECT_EQ(p.mid(22, 8192), data);
    EXPECT_EQ(uchar(p[22 + 8192]), SumOf(data, 0, 8191));
    EXPECT_EQ(SumOf(p, 1, 8215), 0);
}

TEST(IapPacket, ParsingStaysInsideShortAndTruncatedPackets)
{
    // A short-form packet too small to hold a payload, a long one whose
    // header claims more data than it holds, and a payload without signature.
    const QByteArray tiny =
        QByteArray::fromHex("5501") + QByteArray(1, char(0x41)) + QByteArray(1, char(0xBE));
    // This packet has the short form, with a one-byte length of 1. Its checksum is right, since
    // 0x01 + 0x41 + 0xBE = 0x100, so what leaves the payload null is the size and not a bad sum.
    IapPacket::Message m =
        IapPacket::ParseMessage(reinterpret_cast<const uchar*>(tiny.constData()), int(tiny.size()));
    EXPECT_EQ(m.payload, nullptr);

    // The reply holds two bytes but claims 500. The parser reports the claim in dataLength and
    // what is really there in dataAvailable, so a copy has to be bounded by the latter.
    const QByteArray lying = IapLinkEmulator::BuildReply(0x01, 0, 0, true, "ab", 500);
    m = IapPacket::ParseMessage(reinterpret_cast<const uchar*>(lying.constData()), int(lying.size()));
    ASSERT_TRUE(m.checksumOk);
    EXPECT_EQ(m.command, 0x42);
    const IapPacket::NorvaHeader h = IapPacket::ParseNorvaHeader(m.payload, m.payloadLength);
    ASSERT_TRUE(h.valid);
    EXPECT_EQ(h.dataLength, 500);
    EXPECT_LE(h.dataAvailable, 3); // the data and its checksum byte, no more

    // The signature is AF 78 E6; only its third byte is off by one here.
    const uchar noSignature[8] = {0xAF, 0x78, 0xE7, 0, 1, 0, 0, 0};
    EXPECT_FALSE(IapPacket::ParseNorvaHeader(noSignature, 8).valid);
}

TEST(IapPacketAssembler, SkipsNoiseJoinsSplitPacketsAndDropsOversizeOnes)
{
    // The long header between the noise claims 0x2323 = 8995 bytes, 9000 with its framing. The
    // assembler must give up on it at once: if it waited for those bytes, it would swallow both
    // good packets that follow.
    const QByteArray a = IapLinkEmulator::BuildReply(0x10, 0, 0, true, "first");
    const QByteArray b = IapLinkEmulator::BuildReply(0x11, 0, 0, true, QByteArray(300, 'x'));
    // Noise, an oversize long header (9000 bytes), more noise, then two packets.
    const QByteArray stream =
        QByteArray("\x01\x02\xAA", 3) + QByteArray::fromHex("5500232300") + QByteArray("zz") + a + b;
    // A split of 1 hands over the stream byte by byte, so headers, lengths and checksums all
    // straddle calls and the assembler has to keep its state between them.
    for (const int split : {1, 3, 7, 1000}) {
        MessageCapture messages;
        IapPacketAssembler assembler;
        QVector<QByteArray> packets;
        for (int at = 0; at < stream.size(); at += split) {
            const QByteArray piece = stream.mid(at, split);
            assembler.Feed(reinterpret_cast<const uchar*>(piece.constData()), int(piece.size()),
                           [&](const uchar* p, int n) {
                               packets.append(QByteArray(reinterpret_cast<const char*>(p), n));
                           });
        }
        EXPECT_EQ(packets, (QVector<QByteArray>{a, b})) << split;
        // One refusal per oversize header, however many calls its bytes were spread over.
        EXPECT_EQ(messages.GetLines().filter("iAP Packet count too large: 3").size(), 1) << split;
    }
}

// ---- a driver over the emulated link

class LinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_device.SetInterfaceInfo(0x1C, 3, QByteArray("L"));
        m_device.SetReportedProductId(0x0C);
    }
    // Builds a driver that is not opened yet. The port factory captures the fixture, so the driver
    // must not outlive it. The timeout goes through ScaledMs, so a test that measures time has to
    // allow for the scale.
    std::unique_ptr<SkytetherUsbDriver> MakeDriver(int timeoutMs = 10000)
    {
        return std::make_unique<SkytetherUsbDriver>([this] { return m_link.CreatePort(); },
                                                    ScaledMs(timeoutMs));
    }
    std::unique_ptr<SkytetherUsbDriver> OpenDriver(int timeoutMs = 10000)
    {
        auto driver = MakeDriver(timeoutMs);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a failed opening the test therefore goes on with a driver that
        // has no open port.
        EXPECT_TRUE(driver->Open(m_link.GetLinkName()));
        return driver;
    }
    // Declared before the link, which is given a pointer to it: members are destroyed in reverse
    // order, so the device is still there while the link goes away.
    TrellisEmulator m_device{4, 4};
    IapLinkEmulator m_link{&m_device};
};

TEST_F(LinkTest, OpeningLearnsTheProductIdAndNamesTheDriverAfterItsPort)
{
    auto driver = MakeDriver();
    EXPECT_EQ(driver->GetDeviceName(), QString());
    // A failed opening must not spoil the driver: the same object is opened again on the next
    // line.
    EXPECT_FALSE(driver->Open("SKYLINK-Z99999")); // no such device
    ASSERT_TRUE(driver->Open(m_link.GetLinkName()));
    EXPECT_EQ(driver->GetProductId(), 0x0C);
    EXPECT_EQ(driver->GetVendorId(), UsbTransportConfig::GetMakerVendorId());
    EXPECT_EQ(driver->GetDeviceName(), m_link.GetLinkName());
    EXPECT_EQ(driver->GetTransportKind(), int(UsbTransportWirelessLink));
    EXPECT_EQ(driver->GetDataDriver(), driver.get());
    // The link offers neither bulk writes nor pipe resets, so both report failure even on an open
    // port.
    EXPECT_FALSE(driver->BulkWriteRequest(3, "x", 1, nullptr));
    EXPECT_FALSE(driver->ResetPipe(0x82));
}

TEST_F(LinkTest, TheTrellisDriverReadsTheInterfaceOverTheLink)
{
    auto link = OpenDriver();
    TrellisDriver trellis(false);
    trellis.SetUsbDriver(link.get());
    int id = 0;
    int revision = 0;
    uchar extra[4] = {};
    ASSERT_TRUE(trellis.ReadInterfaceInfo(&id, &revision, extra, 1));
    EXPECT_EQ(id, 0x1C);
    EXPECT_EQ(revision, 3);
    EXPECT_EQ(extra[0], 'L');
    EXPECT_EQ(trellis.ReadProductId(), 0x0C);
    trellis.SetUsbDriver(nullptr);
    // Each request was one well-formed packet with a rising transaction id.
    const QVector<IapLinkEmulator::HostRequest> requests = m_link.GetRequests();
    // One request comes from opening the link, the others from the two reads above.
    ASSERT_GE(requests.size(), 3);
    for (int i = 0; i < requests.size(); ++i) {
        EXPECT_TRUE(requests[i].checksumsOk);
        if (i > 0) {
            // The id is 16 bits wide and wraps, so 0xFFFF is followed by 0.
            EXPECT_EQ(requests[i].transaction, (requests[i - 1].transaction + 1) & 0xFFFF);
            EXPECT_NE(requests[i].flags & 0x10, requests[i - 1].flags & 0x10); // the toggle alternates
        }
    }
}

TEST_F(LinkTest, OversizeOutAndTheTunnelRequestAreRefusedWithoutTouchingTheLink)
{
    auto link = OpenDriver();
    // Opening has already sent packets, so the refusals are measured against this count and not
    // against zero.
    const int before = m_link.GetHostPackets().size();
    QByteArray big(8193, 'a');
    // One byte more than the largest OUT request.
    EXPECT_FALSE(link->VendorRequestOut(0x02, 0, 0, big.constData(), 8193));
    uchar endpoints[2];
    int got = -1;
    EXPECT_FALSE(link->VendorRequestIn(0xF0, 0, 0, endpoints, 2, &got));
    // A refused IN request still sets the count, from -1 to 0, so a caller that ignores the result
    // does not take an old count for data.
    EXPECT_EQ(got, 0);
    EXPECT_EQ(m_link.GetHostPackets().size(), before);
    EXPECT_TRUE(link->IsPortOpen());
    // The largest OUT request is one packet of 8216 bytes.
    EXPECT_TRUE(link->VendorRequestOut(0x02, 0, 1, big.constData(), 8192));
    EXPECT_EQ(m_link.GetHostPackets().back().size(), 8216);
}

TEST_F(LinkTest, AnInLengthIsCappedAtWhatOneReplyPacketCarries)
{
    auto link = OpenDriver();
    std::vector<uchar> buffer(8192);
    int got = 0;
    // The result does not matter here; what is checked is the length that went out, which the
    // driver has cut from 8192 to kMaxInData.
    link->VendorRequestIn(0x01, 0, 0, buffer.data(), 8192, &got);
    EXPECT_EQ(m_link.GetRequests().back().length, IapPacket::kMaxInData);
    // A reply of that size gets through the receiver.
    m_link.SetSilent(true);
    // The request blocks until its reply is in, so it runs on another thread while this one plays
    // the device. A future from std::async waits for its task when destroyed; being declared after
    // the buffer, the count and the driver, it keeps them alive for the request even if an
    // assertion leaves the test early.
    std::future<bool> asked = std::async(
        std::launch::async, [&] { return link->VendorRequestIn(0x77, 0, 0, buffer.data(), 8192, &got); });
    // The reply may go out only once the request has been seen; sent earlier, it would find nobody
    // waiting. Calling back() on the list is fine because opening has left a request in it.
    ASSERT_TRUE(WaitUntil([&] { return m_link.GetRequests().back().request == 0x77; }));
    m_link.SendReply(0x77, QByteArray(IapPacket::kMaxInData, 'r'));
    ASSERT_TRUE(asked.get());
    EXPECT_EQ(got, IapPacket::kMaxInData);
}

TEST_F(LinkTest, SplitRepliesAfterNoiseStillAnswerTheRequest)
{
    auto link = OpenDriver();
    // Set after opening, so it is the interface reply that arrives in pieces of three bytes.
    m_link.SetSplitSize(3);
    // The explicit length is needed because the noise starts with a zero byte, at which a plain C
    // string would end.
    m_link.SendToHost(QByteArray("\x00\x13\xFE noise", 9));
    int id = 0;
    TrellisDriver trellis(false);
    trellis.SetUsbDriver(link.get());
    EXPECT_TRUE(trellis.ReadInterfaceInfo(&id, nullptr));
    EXPECT_EQ(id, 0x1C);
    trellis.SetUsbDriver(nullptr);
}

TEST_F(LinkTest, AReplyForAnotherRequestIsLoggedAndTheCallerKeepsWaiting)
{
    auto link = OpenDriver();
    m_link.SetSilent(true);
    MessageCapture messages;
    uchar buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    int got = -1;
    std::future<bool> asked =
        std::async(std::launch::async, [&] { return link->VendorRequestIn(0x21, 0, 3, buffer, 4, &got); });
    ASSERT_TRUE(WaitUntil([&] { return m_link.GetRequests().back().request == 0x21; }));
    m_link.SendReply(0x22, "zz");
    // The log names the expected request and then the received one. Waiting for it proves that the
    // wrong reply has been handled before the next line looks at the caller.
    ASSERT_TRUE(WaitUntil(
        [&] { return !messages.GetLines().filter("Invalid Norva packet response:L 21|22").isEmpty(); }));
    // Still pending after 20 ms: the wrong reply neither completed nor failed the request.
    EXPECT_EQ(asked.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    // The right reply, longer than the buffer, is cut to it.
    m_link.SendReply(0x21, "abcdef");
    ASSERT_TRUE(asked.get());
    EXPECT_EQ(got, 4);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(buffer), 4), QByteArray("abcd"));
}

TEST_F(LinkTest, AReplyDeliversNoMoreThanItsPacketHolds)
{
    auto link = OpenDriver();
    m_link.ClaimNextReplyLength(200);
    uchar buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    int got = -1;
    // The device answers 0xF2 with 4 bytes (id, revision, 'L') but claims 200.
    ASSERT_TRUE(link->VendorRequestIn(0xF2, 0, 0, buffer, 64, &got));
    // Four data bytes and at most the checksum byte behind them, although the reply claims 200 and
    // the buffer has room for 64.
    EXPECT_LE(got, 5);
    // The first byte past the reported count still has its fill value, so nothing was written
    // beyond it.
    EXPECT_EQ(buffer[got], 0xEE);
}

TEST_F(LinkTest, ASilentLinkTimesOutClosesThePortAndALateReplyReachesNoBuffer)
{
    auto link = OpenDriver(200);
    m_link.SetSilent(true);
    MessageCapture messages;
    uchar buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    int got = -1;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(link->VendorRequestIn(0x01, 0, 0, buffer, 8, &got));
    // Slightly under the 200 ms timeout, to leave room for timer granularity.
    EXPECT_GE(clock.elapsed(), 190);
    EXPECT_EQ(got, 0);
    EXPECT_FALSE(link->IsPortOpen());
    EXPECT_EQ(messages.GetLines().filter("VendorRequestIn timed out: Closing serial port.").size(), 1);
    // The reply arrives late, with the caller gone: nothing is written.
    link->ProcessReceived(
        reinterpret_cast<const uchar*>(IapLinkEmulator::BuildReply(0x01, 0, 0, true, "late").constData()),
        int(IapLinkEmulator::BuildReply(0x01, 0, 0, true, "late").size()));
    // The late reply was given straight to ProcessReceived because the port is already closed. It
    // carries the request number of the call that timed out, so only the missing caller keeps it
    // out of the buffer.
    EXPECT_EQ(buffer[0], 0xEE);
    // Requests now fail at once.
    clock.restart();
    EXPECT_FALSE(link->VendorRequestOut(0x81, 0, 0, nullptr, 0));
    // Less than the timeout: on a closed port the request fails without waiting for a reply.
    EXPECT_LT(clock.elapsed(), 150);

    // Opening needs an answered identity request, so the link speaks again for the second driver
    // and is silenced once that one is open.
    m_link.SetSilent(false);
    auto out = OpenDriver(200);
    m_link.SetSilent(true);
    // OUT requests wait for a reply too, so silence ends them and closes the port just as it does
    // for IN requests.
    EXPECT_FALSE(out->VendorRequestOut(0x81, 0, 0, nullptr, 0));
    EXPECT_EQ(messages.GetLines().filter("VendorRequestOut timed out: Closing serial port.").size(), 1);
}

TEST_F(LinkTest, ABrokenChecksumOrAnUnpluggedLinkClosesThePortWithoutWaitingOut)
{
    struct Case
    {
        const char* name;
        bool unplug;
        const char* logged;
    };
    const Case cases[] = {{"checksum", false, "Recv IAP Checksum Failed"},
                          {"unplug", true, "Serial Read failed: Closing serial port."}};
    // Each case gets its own device, link and driver, because the first one leaves its port closed
    // and the second its link unplugged.
    for (const Case& c : cases) {
        TrellisEmulator device;
        IapLinkEmulator emulator(&device);
        // The timeout is far above the 5000 ms allowed below, so a quick failure cannot be a
        // timeout in disguise.
        SkytetherUsbDriver link([&] { return emulator.CreatePort(); }, ScaledMs(20000));
        ASSERT_TRUE(link.Open(emulator.GetLinkName())) << c.name;
        MessageCapture messages;
        // For the unplug case the link is silenced first; otherwise the reply could complete the
        // request before the plug is pulled.
        if (c.unplug)
            emulator.SetSilent(true);
        else
            emulator.CorruptNextReply();
        QElapsedTimer clock;
        clock.start();
        uchar buffer[2];
        std::future<bool> asked = std::async(
            std::launch::async, [&] { return link.VendorRequestIn(0xED, 0, 0, buffer, 2, nullptr); });
        if (c.unplug) {
            // Unplugged while the request waits for its reply.
            ASSERT_TRUE(WaitUntil([&] { return emulator.GetRequests().size() == 2; }));
            emulator.Unplug();
        }
        EXPECT_FALSE(asked.get()) << c.name;
        EXPECT_LT(clock.elapsed(), ScaledMs(5000)) << c.name;
        EXPECT_FALSE(link.IsPortOpen()) << c.name;
        EXPECT_FALSE(messages.GetLines().filter(c.logged).isEmpty()) << c.name;
        EXPECT_TRUE(messages.GetLines().filter("timed out").isEmpty()) << c.name;
    }
}

TEST_F(LinkTest, ProtocolOdditiesAreLoggedAndSkipped)
{
    auto link = OpenDriver();
    MessageCapture messages;
    QByteArray other = IapLinkEmulator::BuildDeviceRequest(0x09, "?");
    QByteArray badSignature = IapLinkEmulator::BuildReply(0x01, 0, 0, true, "x");
    // Byte 10 is the first signature byte. Lowering it from 0xAF to 0xAE would break the packet
    // sum, so the last byte goes up by one. The packet must pass the checksum test, or it would be
    // refused there and never reach the signature check.
    badSignature[10] = char(0xAE);
    badSignature[badSignature.size() - 1] = char(badSignature[badSignature.size() - 1] + 1); // keep the sum
    QByteArray otherCommand = IapLinkEmulator::BuildReply(0x01, 0, 0, true, "x");
    // Byte 5 is the command. Going from 0x42 to 0x41 costs one and is made up in the last byte;
    // going on to 0x38 below costs nine more.
    otherCommand[5] = char(0x41);
    otherCommand[otherCommand.size() - 1] = char(otherCommand[otherCommand.size() - 1] + 1);
    QByteArray ignored = otherCommand;
    ignored[5] = char(0x38);
    ignored[ignored.size() - 1] = char(ignored[ignored.size() - 1] + 9);
    for (const QByteArray& p : {other, badSignature, otherCommand, ignored})
        link->ProcessReceived(reinterpret_cast<const uchar*>(p.constData()), int(p.size()));
    // The packets were handled on this thread inside ProcessReceived, so the log can be read
    // without waiting.
    const QStringList lines = messages.GetLines();
    EXPECT_EQ(lines.filter("Unexpected Norva request packet: 09").size(), 1);
    EXPECT_EQ(lines.filter("Invalid Norva packet header").size(), 1);
    EXPECT_EQ(lines.filter("Unexpected iAP packet: 41").size(), 1);
    EXPECT_EQ(lines.filter("Unexpected iAP packet").size(), 1); // 0x38 says nothing
    EXPECT_TRUE(link->IsPortOpen());
}

TEST_F(LinkTest, StreamBlocksAreBufferedUntilABulkReadAndAStartEmptiesThem)
{
    auto link = OpenDriver();
    m_link.SendStreamBlock("old");
    char buffer[16] = {};
    int got = 0;
    ASSERT_TRUE(WaitUntil([&] {
        // Polled because the block comes in on the receive side in its own time. Reading two of
        // its three bytes leaves the "d" in the buffer for the start below to clear.
        link->BulkReadRequest(0x82, buffer, 2, &got);
        return got > 0;
    }));
    EXPECT_EQ(QByteArray(buffer, got), QByteArray("ol"));
    m_link.SendStreamBlock("stale");
    // A round trip behind the block: once its reply is in, so is the block.
    ASSERT_EQ(link->ReadProductIdByRequest(), 0x0C);
    // Request 0x82 starts the stream and has to empty the buffer, which now holds the "d" of the
    // first block and all of "stale".
    ASSERT_TRUE(link->VendorRequestOut(0x82, 0, 0, nullptr, 0));
    // The device's own stream, sent on by the link as request 8.
    m_device.InjectStreamBytes("new");
    ASSERT_EQ(m_link.PumpStream(), 3);
    QByteArray all;
    ASSERT_TRUE(WaitUntil([&] {
        link->BulkReadRequest(0x82, buffer, 16, &got);
        all.append(buffer, got);
        return all.endsWith("new");
    }));
    EXPECT_FALSE(all.contains("stale"));
    // "new" has no "d", so one found here could only be left over from a block sent before the
    // start.
    EXPECT_FALSE(all.contains("d"));
}

TEST_F(LinkTest, TheOlderLinkIsKnownByRequestF2AndServesTheStreamOnRequest8)
{
    m_link.SetOlderLink(true);
    auto link = OpenDriver();
    EXPECT_EQ(link->GetProductId(), SkytetherUsbDriver::kOlderLinkProductId);
    char buffer[32];
    int got = -1;
    m_device.InjectStreamBytes("samples");
    // On the older link a bulk read turns into an IN request 8 of the buffer's size. With no
    // samples waiting it still succeeds, with a count of 0.
    EXPECT_TRUE(link->BulkReadRequest(0x82, buffer, 32, &got));
    EXPECT_EQ(QByteArray(buffer, got), QByteArray("samples"));
    EXPECT_TRUE(link->BulkReadRequest(0x82, buffer, 32, &got));
    EXPECT_EQ(got, 0);
    QVector<int> sequence;
    for (const IapLinkEmulator::HostRequest& r : m_link.GetRequests()) {
        if (r.request == 8) {
            EXPECT_TRUE(r.in);
            EXPECT_EQ(r.length, 32);
            // The value field carries a sequence number that grows by one with each read and wraps
            // at 16 bits.
            sequence.append(r.value);
        }
    }
    ASSERT_EQ(sequence.size(), 2);
    EXPECT_EQ(sequence[1], (sequence[0] + 1) & 0xFFFF);
}

TEST_F(LinkTest, ALinkThatAnswersNoIdentityIsClosed)
{
    m_link.SetOlderLink(true);
    m_device.FailRequests(-1, -1);
    // A short timeout, since the opening below has to run into it.
    auto link = MakeDriver(300);
    // The older link answers 0xF2 itself; silence everything instead.
    m_link.SetSilent(true);
    EXPECT_FALSE(link->Open(m_link.GetLinkName()));
    EXPECT_FALSE(link->IsPortOpen());
}

TEST(SkytetherUsbDriverPty, ALinkOnARealSerialLineAnswersAndItsHangUpClosesThePort)
{
    TrellisEmulator device;
    device.SetInterfaceInfo(0x1C, 5, "L");
    IapLinkEmulator emulator(&device);
    const QString path = emulator.ServeOnPty();
    ASSERT_FALSE(path.isEmpty());
    // A real SerialPort on a pseudo terminal, where the other tests use the emulator's own port.
    SkytetherUsbDriver link([] { return std::make_unique<SerialPort>(); }, ScaledMs(10000));
    ASSERT_TRUE(link.Open(path));
    EXPECT_EQ(link.GetDeviceName(), path);
    TrellisDriver trellis(false);
    trellis.SetUsbDriver(&link);
    int revision = 0;
    EXPECT_TRUE(trellis.ReadInterfaceInfo(nullptr, &revision));
    EXPECT_EQ(revision, 5);
    trellis.SetUsbDriver(nullptr);
    emulator.Unplug();
    // No request is under way when the line hangs up, so the driver has to notice it while merely
    // receiving. That happens on another thread, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return !link.IsPortOpen(); }));
}

// ---- the manager

class LinkManagerTest : public LinkTest
{
protected:
    // Makes its drivers through the fixture, so they reach the same emulated link. The short
    // timeout keeps the tests quick that let a request run out to close the port.
    SkytetherUsbDriverMgr m_manager{[this] { return MakeDriver(300); }};
    RecordingUsbEventHandler m_handler;
};

TEST_F(LinkManagerTest, ConnectingByNameAnnouncesTheLinkOnceAndAnUnknownNameGivesNothing)
{
    // Instance() gives the manager built by the fixture, not a separate one.
    EXPECT_EQ(SkytetherUsbDriverMgr::Instance(), &m_manager);
    EXPECT_EQ(m_manager.ConnectDevice(&m_handler, "SKYLINK-B00000"), nullptr);
    EXPECT_TRUE(m_handler.events.isEmpty());
    UsbDriver* link = m_manager.ConnectDevice(&m_handler, m_link.GetLinkName());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(m_manager.ConnectDevice(&m_handler, m_link.GetLinkName()), link);
    // The handler notes an arrival as plus and a removal as minus, followed by the product id in
    // decimal: 0x0C gives "+12". The second connect returned the same driver and added no event.
    EXPECT_EQ(m_handler.events, QStringList{"+12"});
    EXPECT_TRUE(m_manager.IsDeviceActive(m_link.GetLinkName()));
    // Starts with an entry to show that GetDrivers appends to the list and does not clear it.
    std::vector<UsbDriver*> drivers{nullptr};
    m_manager.GetDrivers(drivers, 99); // no product filter
    EXPECT_EQ(drivers, (std::vector<UsbDriver*>{nullptr, link}));
}

TEST_F(LinkManagerTest, ADisconnectedLinkIsStashedAndComesBackByNameOrAtTheNextRescan)
{
    MessageCapture messages;
    UsbDriver* link = m_manager.ConnectDevice(&m_handler, m_link.GetLinkName());
    ASSERT_NE(link, nullptr);
    m_manager.DisconnectDevice(&m_handler, link);
    EXPECT_EQ(m_handler.events, (QStringList{"+12", "-12"}));
    EXPECT_FALSE(m_manager.IsDeviceActive(m_link.GetLinkName()));
    EXPECT_EQ(m_manager.GetStashedCount(), 1);

    EXPECT_EQ(m_manager.ConnectDevice(&m_handler, m_link.GetLinkName()), link);
    EXPECT_EQ(messages.GetLines().filter("Found stashed driver: " + m_link.GetLinkName()).size(), 1);
    // Stashing leaves the port open, so coming back by name needs no second opening.
    EXPECT_EQ(m_link.GetPortOpenCount(), 1); // kept its connection

    m_manager.DisconnectDevice(&m_handler, nullptr);
    // The rescan brings the stashed link back and announces it, yet returns false.
    EXPECT_FALSE(m_manager.UpdateDevices(&m_handler));
    EXPECT_EQ(m_handler.events, (QStringList{"+12", "-12", "+12", "-12", "+12"}));
    EXPECT_TRUE(m_manager.IsDeviceActive(m_link.GetLinkName()));
}

TEST_F(LinkManagerTest, ARescanDropsALinkWhosePortClosedAndACloseDeletesIt)
{
    UsbDriver* link = m_manager.ConnectDevice(&m_handler, m_link.GetLinkName());
    ASSERT_NE(link, nullptr);
    m_link.SetSilent(true);
    uchar byte;
    EXPECT_FALSE(link->VendorRequestIn(0x01, 0, 0, &byte, 1, nullptr)); // times out, closes
    // The removal is announced while the driver still exists, so a handler may ask it for its
    // product id.
    m_handler.onRemoved = [](UsbDriver* removed) { EXPECT_EQ(removed->GetProductId(), 12); };
    m_manager.UpdateDevices(&m_handler);
    EXPECT_EQ(m_handler.events, (QStringList{"+12", "-12"}));
    std::vector<UsbDriver*> drivers;
    m_manager.GetDrivers(drivers, -1);
    EXPECT_TRUE(drivers.empty());

    m_link.SetSilent(false);
    link = m_manager.ConnectDevice(&m_handler, m_link.GetLinkName());
    ASSERT_NE(link, nullptr);
    // Unlike DisconnectDevice, this leaves nothing in the stash, and the pointer must not be used
    // afterwards.
    m_manager.CloseDevice(&m_handler, link);
    EXPECT_EQ(m_manager.GetStashedCount(), 0);
    m_manager.GetDrivers(drivers, -1);
    EXPECT_TRUE(drivers.empty());
}

TEST_F(LinkManagerTest, AClosedActiveLinkIsReopenedByNameWithoutASecondAnnouncement)
{
    UsbDriver* link = m_manager.ConnectDevice(&m_handler, m_link.GetLinkName());
    ASSERT_NE(link, nullptr);
    m_link.SetSilent(true);
    uchar byte;
    link->VendorRequestIn(0x01, 0, 0, &byte, 1, nullptr);
    // The cast holds because the manager's factory makes this driver type.
    ASSERT_FALSE(static_cast<SkytetherUsbDriver*>(link)->IsPortOpen());
    m_link.SetSilent(false);
    // Reopening an active link returns null although it works: the caller's old pointer stays
    // valid and is the one to go on using.
    EXPECT_EQ(m_manager.ConnectDevice(&m_handler, m_link.GetLinkName()), nullptr);
    EXPECT_TRUE(static_cast<SkytetherUsbDriver*>(link)->IsPortOpen());
    EXPECT_EQ(m_handler.events, QStringList{"+12"});
    // Its receive thread still serves the reopened port.
    EXPECT_EQ(link->ReadProductIdByRequest(), 12);
}

} // namespace
