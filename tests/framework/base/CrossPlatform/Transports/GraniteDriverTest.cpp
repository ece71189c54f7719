/*
 * Runs the serial and the USB driver of one kind of device against an emulator and checks the
 * exact bytes or requests that reach it. Commands are six-byte blocks whose first byte selects the
 * command; the serial driver writes them to the line as they are, while the USB driver turns them
 * into vendor requests. Replies, status bytes and samples come back through the port on the serial
 * side; on the USB side stream bytes gather in a ring that the test drains. A USB stream can end
 * some time after its cause, so those tests wait for the change.
 */
#include "Transports/GraniteSerialDriver.h"
#include "Transports/GraniteUSBDriver.h"
#include "Transports/USBToSerialDriver.h"
#include "emulators/EmulatedSerialPort.h"
#include "emulators/GraniteEmulator.h"
#include "emulators/UsbSerialBridgeEmulator.h"
#include "support/MessageCapture.h"
#include "support/TestTimeScale.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A Granite device on an in-memory serial line.
struct GraniteOnPort
{
    // The two callbacks close the loop: what the driver writes goes to the device, and what the
    // device answers goes back to the port. They hold this, so the object has to stay where it was
    // built; a copy would still drive the original's members.
    GraniteOnPort()
    {
        port.SetOpen(true);
        port.SetPeer([this](const QByteArray& written) { device.ReceiveSerial(written); });
        device.SetSerialSink([this](const QByteArray& bytes) { port.SendToHost(bytes); });
    }
    GraniteEmulator device;
    EmulatedSerialPort port;
    GraniteSerialDriver driver{&port};
};

// Takes ints so that values above 0x7F can stand in the braces; a list of char would reject 0xFF
// as narrowing where char is signed.
QByteArray GraniteBlock(std::initializer_list<int> bytes)
{
    QByteArray block;
    for (int b : bytes)
        block.append(char(b));
    return block;
}

struct GraniteIdentifyCase
{
    const char* name;
    QByteArray reply;
    bool silent;
    bool accepted;
};

class GraniteIdentifyTest : public ::testing::TestWithParam<GraniteIdentifyCase>
{
};

TEST_P(GraniteIdentifyTest, OpenSetsTheLineWritesOneByteAndChecksByte24)
{
    const GraniteIdentifyCase& c = GetParam();
    GraniteOnPort g;
    g.device.SetIdentifyReply(c.reply);
    g.device.SetSilent(c.silent);
    EXPECT_EQ(g.driver.Open(), c.accepted);
    EXPECT_EQ(g.port.GetWrittenByHost(), QByteArray(1, '\x01')) << "identify is the single byte 0x01";
    ASSERT_FALSE(g.port.GetLineSettings().isEmpty());
    EXPECT_TRUE(g.port.GetLineSettings().first() == (EmulatedSerialPort::LineSettings{19200, 0, 8, 1}));
    if (c.accepted) {
        EXPECT_EQ(g.driver.GetIdentity().vendor, QStringLiteral("NORVA"));
        EXPECT_EQ(g.driver.GetIdentity().product, QStringLiteral("GRANITE"));
    }
}

// The rejected replies differ in what is wrong. ShortReply keeps bytes 0 to 29, so byte 24 is
// still there and the length is at fault; Garbage has 36 bytes but wrong contents; Silent has a
// good reply that is never sent. The case name becomes part of the test name, so it must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Replies, GraniteIdentifyTest,
    ::testing::Values(GraniteIdentifyCase{"UsbKind", GraniteEmulator::MakeIdentifyReply('U'), false, true},
                      GraniteIdentifyCase{"DKind", GraniteEmulator::MakeIdentifyReply('D'), false, true},
                      GraniteIdentifyCase{"OtherKind", GraniteEmulator::MakeIdentifyReply('X'), false, false},
                      GraniteIdentifyCase{"ShortReply", GraniteEmulator::MakeIdentifyReply('U').left(30),
                                          false, false},
                      GraniteIdentifyCase{"Garbage", QByteArray(36, '\xFF'), false, false},
                      GraniteIdentifyCase{"Silent", GraniteEmulator::MakeIdentifyReply('U'), true, false}),
    [](const ::testing::TestParamInfo<GraniteIdentifyCase>& info) { return std::string(info.param.name); });

TEST(GraniteSerial, ARefusedLineSettingFailsOpenBeforeAnyByteIsSent)
{
    GraniteOnPort g;
    g.port.SetRefuseLineSettings(true);
    EXPECT_FALSE(g.driver.Open());
    EXPECT_TRUE(g.port.GetWrittenByHost().isEmpty());
}

struct GraniteOutputCase
{
    const char* name;
    // Selects the setter in the test body: 0 calls SetOutputAmplitude, 1 SetOutputDCLevel and 2
    // SetOutputFrequency.
    int kind; // 0 level, 1 amplitude, 2 frequency
    double argument;
    QByteArray block;
};

class GraniteOutputTest : public ::testing::TestWithParam<GraniteOutputCase>
{
};

TEST_P(GraniteOutputTest, TheBlockOnTheLineCarriesTheConvertedValue)
{
    const GraniteOutputCase& c = GetParam();
    GraniteOnPort g;
    bool ok = false;
    if (c.kind == 0)
        ok = g.driver.SetOutputAmplitude(c.argument);
    else if (c.kind == 1)
        ok = g.driver.SetOutputDCLevel(c.argument);
    else
        ok = g.driver.SetOutputFrequency(c.argument);
    EXPECT_TRUE(ok);
    ASSERT_EQ(g.device.GetSerialBlocks().size(), 1);
    EXPECT_EQ(g.device.GetSerialBlocks().first().toHex(' '), c.block.toHex(' '));
    EXPECT_TRUE(g.device.GetSerialData().isEmpty()) << "output blocks carry no data and wait for no status";
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, GraniteOutputTest,
    ::testing::Values(
        GraniteOutputCase{"AmplitudeSixVoltsIsFullScale", 0, 6.0, GraniteBlock({0x0E, 0x0F, 0xFF, 0, 0, 0})},
        GraniteOutputCase{"AmplitudeHalf", 0, 2.5, GraniteBlock({0x0E, 0x07, 0xFF, 0, 0, 0})},
        GraniteOutputCase{"NegativeAmplitudeIsZeroNotFullScale", 0, -1.0, GraniteBlock({0x0E, 0, 0, 0, 0, 0})},
        GraniteOutputCase{"DCLevelMinusFive", 1, -5.0, GraniteBlock({0x11, 0x7F, 0xFF, 0, 0, 0})},
        GraniteOutputCase{"DCLevelPlusFive", 1, 5.0, GraniteBlock({0x11, 0x80, 0x01, 0, 0, 0})},
        GraniteOutputCase{"DCLevelClamped", 1, 12.0, GraniteBlock({0x11, 0x80, 0x01, 0, 0, 0})},
        GraniteOutputCase{"FrequencyTwoAndAHalfHertz", 2, 2.5, GraniteBlock({0x0D, 0, 0, 0x09, 0xC4, 0})},
        GraniteOutputCase{"NegativeFrequencyIsZero", 2, -3.0, GraniteBlock({0x0D, 0, 0, 0, 0, 0})},
        GraniteOutputCase{"FrequencyBeyondTheWordIsClamped", 2, 5e6,
                          GraniteBlock({0x0D, 0xFF, 0xFF, 0xFF, 0xFF, 0})},
        GraniteOutputCase{"FrequencyNaNIsZero", 2, std::numeric_limits<double>::quiet_NaN(),
                          GraniteBlock({0x0D, 0, 0, 0, 0, 0})}),
    [](const ::testing::TestParamInfo<GraniteOutputCase>& info) { return std::string(info.param.name); });

TEST(GraniteSerial, WrittenDataIsAnsweredByAStatusByteThatMustBeZero)
{
    GraniteOnPort g;
    g.device.SetWriteLength(0x0A, 4);
    const uchar block[6] = {0x0A, 0x80, 0, 0, 4, 0};
    // These bytes are waiting on the receive side when the request starts. Without the purge the
    // driver would take 's' (0x73) for the status byte and report a failure.
    g.port.SendToHost("stale");
    EXPECT_TRUE(g.driver.WriteRequest(block, "\x01\x02\x03\x04", 4, 500));
    EXPECT_GE(g.port.GetPurgeRxCount(), 1) << "a 0x0A 0x80 block purges the receive side first";
    ASSERT_EQ(g.device.GetSerialData().size(), 1);
    EXPECT_EQ(g.device.GetSerialData().first(), QByteArray("\x01\x02\x03\x04"));

    MessageCapture messages;
    g.device.SetStatus(3);
    EXPECT_FALSE(g.driver.WriteRequest(block, "abcd", 4, 500));
    EXPECT_TRUE(messages.GetLines().join(QString()).contains(QStringLiteral("CDB=0x0a, status=3")));
    g.device.SetStatus(0);
    g.device.SetSilent(true);
    EXPECT_FALSE(g.driver.WriteRequest(block, "abcd", 4, 100)) << "no status within the time-out";
}

TEST(GraniteSerial, ReadsNeedTheWholeLengthAndWriteFailuresAreLogged)
{
    GraniteOnPort g;
    g.device.SetReadReply(0x07, "0123456789");
    const uchar block[6] = {0x07, 0, 0, 0, 10, 0};
    char buffer[10] = {};
    int got = 0;
    EXPECT_TRUE(g.driver.ReadRequest(block, buffer, 10, &got, 500));
    EXPECT_EQ(QByteArray(buffer, got), QByteArray("0123456789"));

    MessageCapture messages;
    g.device.SetReadReply(0x07, "01234");
    // Half the reply arrives, so the read runs out its 100 ms and fails, yet got still reports the
    // 5 bytes received.
    EXPECT_FALSE(g.driver.ReadRequest(block, buffer, 10, &got, 100));
    EXPECT_EQ(got, 5);
    g.port.SetFailWrites(true);
    EXPECT_FALSE(g.driver.SetOutputOff());
    const QString log = messages.GetLines().join(QString());
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to read Granite data: CDB=0x07")));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to write CDB 0x10")));

    // A null port is allowed at construction; these calls then return false.
    GraniteSerialDriver portless(nullptr);
    EXPECT_FALSE(portless.SetOutputOff());
    EXPECT_FALSE(portless.Open());
}

TEST(GraniteSerial, StreamBytesFlowBetweenStartAndStop)
{
    GraniteOnPort g;
    const uchar start[6] = {0x02, 1, 2, 3, 4, 5};
    const uchar stop[6] = {0x05, 0, 0, 0, 0, 0};
    // The driver learns the stream state from the first byte of the blocks it sends: 0x02 turns
    // streaming on and 0x05 turns it off, after which ReadStreamData fails.
    ASSERT_TRUE(g.driver.SendCommandBlock(start));
    EXPECT_TRUE(g.driver.IsStreaming());
    g.device.SendSamples("samples");
    char buffer[32] = {};
    int got = 0;
    EXPECT_TRUE(g.driver.ReadStreamData(buffer, 32, &got));
    EXPECT_EQ(QByteArray(buffer, got), QByteArray("samples"));
    ASSERT_TRUE(g.driver.SendCommandBlock(stop));
    EXPECT_FALSE(g.driver.IsStreaming());
    EXPECT_FALSE(g.driver.ReadStreamData(buffer, 32, &got));
    g.port.Unplug();
    EXPECT_FALSE(g.driver.ReadStreamData(buffer, 32, &got)) << "an unplugged line fails its reads";
}

TEST(GraniteSerial, OpensBehindTheUsbToSerialBridge)
{
    UsbSerialBridgeEmulator bridge;
    GraniteEmulator device;
    bridge.SetPeer([&](const QByteArray& written) { device.ReceiveSerial(written); });
    device.SetSerialSink([&](const QByteArray& bytes) { bridge.SendToHost(bytes); });
    USBToSerialDriver port(true);
    port.SetUsbDriver(&bridge);
    GraniteSerialDriver driver(&port);
    EXPECT_TRUE(driver.Open());
    EXPECT_EQ(bridge.GetBaudRate(), 19200);
    EXPECT_EQ(bridge.GetWrittenByHost(), QByteArray(1, '\x01'));
    EXPECT_TRUE(driver.SetOutputAmplitude(6.0));
    EXPECT_EQ(device.GetSerialBlocks().last().toHex(), QByteArray("0e0fff000000"));
    EXPECT_TRUE(port.StopDataThread());
}

// Shortens the poll interval to 2 ms so that stream data and stream ends are noticed quickly; the
// other timings keep their defaults.
GraniteUSBDriver::Timing GraniteTestTiming()
{
    GraniteUSBDriver::Timing timing;
    timing.pollMs = 2;
    return timing;
}

TEST(GraniteUsb, ABlockBecomesAVendorRequestWithoutItsLastByte)
{
    GraniteEmulator device;
    GraniteUSBDriver driver(false);
    driver.SetUsbDriver(&device);
    EXPECT_TRUE(driver.Open());
    // Bytes 1 and 2 become the request's value and bytes 3 and 4 its index, each low byte first:
    // 0x12, 0x34 gives 0x3412 and 0x09, 0xC4 gives 0xC409. The 0x77 is there to show that the last
    // byte is dropped.
    const uchar block[6] = {0x0D, 0x12, 0x34, 0x09, 0xC4, 0x77};
    EXPECT_TRUE(driver.SendCommandBlock(block));
    device.SetReadReply(0x12, GraniteEmulator::MakeIdentifyReply());
    const uchar identify[6] = {0x12, 0, 0, 0, 36, 0};
    char reply[36] = {};
    int got = 0;
    EXPECT_TRUE(driver.ReadRequest(identify, reply, 36, &got, 0));
    EXPECT_EQ(got, 36);
    const QVector<GraniteEmulator::Request> requests = device.GetRequests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_FALSE(requests[0].in);
    EXPECT_EQ(requests[0].request, 0x0D);
    EXPECT_EQ(requests[0].value, 0x3412);
    EXPECT_EQ(requests[0].index, 0xC409);
    EXPECT_EQ(requests[0].length, 0);
    EXPECT_TRUE(requests[1].in);
    EXPECT_EQ(requests[1].index, 36 * 256) << "byte 4 is the high byte of wIndex";
    device.FailRequests(0x10);
    EXPECT_FALSE(driver.SetOutputOff());
}

TEST(GraniteUsb, StreamDataReadsComeFromTheRingAndNeverReachTheDevice)
{
    GraniteEmulator device;
    GraniteUSBDriver driver(true, GraniteTestTiming());
    driver.SetUsbDriver(&device);
    const uchar start[6] = {0x02, 0x10, 0, 0, 0, 0};
    ASSERT_TRUE(driver.SendCommandBlock(start));
    EXPECT_EQ(device.GetResetPipeCount(), 1);
    QByteArray samples(5000, '\0');
    // The pattern repeats every 251 bytes, which does not divide the 512-byte chunk: a lost or
    // repeated chunk would shift the data by 10 and fail the comparison.
    for (int i = 0; i < samples.size(); ++i)
        samples[i] = char(i % 251);
    device.QueueStream(samples);
    const uchar readStream[6] = {0x08, 0, 0, 0, 0, 0};
    QByteArray received;
    // A stream read must succeed even when nothing is waiting, with got at 0, so the loop just
    // adds what has come until all 5000 bytes are in.
    ASSERT_TRUE(WaitUntil([&] {
        char chunk[512];
        int got = 0;
        EXPECT_TRUE(driver.ReadRequest(readStream, chunk, sizeof chunk, &got, 0));
        received.append(chunk, got);
        return received.size() >= samples.size();
    }));
    EXPECT_EQ(received, samples);
    for (const GraniteEmulator::Request& r : device.GetRequests())
        EXPECT_NE(r.request, 0x08) << "stream reads are served locally";

    const uchar otherRead[6] = {0x08, 1, 0, 0, 0, 0};
    char byte = 0;
    driver.ReadRequest(otherRead, &byte, 1, nullptr, 0);
    EXPECT_EQ(device.GetRequests().last().request, 0x08) << "with byte 1 set it is a device read";

    const uchar stop[6] = {0x05, 0, 0, 0, 0, 0};
    ASSERT_TRUE(driver.SendCommandBlock(stop));
    ASSERT_TRUE(WaitUntil([&] { return !driver.IsStreaming(); }));
}

TEST(GraniteUsb, AnOverflowEndsTheStreamWithFifteenMarkerBytes)
{
    GraniteEmulator device;
    GraniteUSBDriver driver(true, GraniteTestTiming());
    driver.SetUsbDriver(&device);
    const uchar start[6] = {0x02, 0, 0, 0, 0, 0};
    ASSERT_TRUE(driver.SendCommandBlock(start));
    // The largest fill expected to leave the stream running; the two bytes queued later exceed it.
    const int fits = GraniteUSBDriver::kRingSize - GraniteUSBDriver::kRingMargin - 1;
    device.QueueStream(QByteArray(fits, 'a'));
    // The ring has to hold exactly this many bytes before more are queued; otherwise the extra
    // ones could arrive together with the rest and the overflow would strike at another fill.
    ASSERT_TRUE(WaitUntil([&] { return driver.AvailableStreamBytes() == fits; }));
    EXPECT_TRUE(driver.IsStreaming());
    device.QueueStream("bc");
    ASSERT_TRUE(WaitUntil([&] { return !driver.IsStreaming(); }));
    EXPECT_TRUE(driver.HasOverflowed());
    // Room for 100 more bytes than fit shows that exactly 15 follow the 'a's, all 0x62, so the
    // queued 'c' is not among them. What was buffered stays readable after the stream has ended;
    // once it is drained, the next read fails.
    QByteArray all(fits + 100, '\0');
    int got = 0;
    EXPECT_TRUE(driver.ReadStreamData(all.data(), all.size(), &got));
    ASSERT_EQ(got, fits + 15);
    EXPECT_EQ(all.mid(fits, 15), QByteArray(15, '\x62'));
    EXPECT_FALSE(driver.ReadStreamData(all.data(), all.size(), &got));
}

TEST(GraniteUsb, AFailedOrUnpluggedReadEndsTheStreamAndResetsThePipe)
{
    for (bool unplug : {false, true}) {
        SCOPED_TRACE(unplug ? "unplugged" : "failed read");
        GraniteEmulator device;
        GraniteUSBDriver driver(true, GraniteTestTiming());
        driver.SetUsbDriver(&device);
        const uchar start[6] = {0x02, 0, 0, 0, 0, 0};
        ASSERT_TRUE(driver.SendCommandBlock(start));
        // Counted after the start, because starting resets the pipe as well; the failed read must
        // add exactly one more.
        const int resets = device.GetResetPipeCount();
        if (unplug)
            device.Unplug();
        else
            device.FailBulkReads(1);
        ASSERT_TRUE(WaitUntil([&] { return !driver.IsStreaming(); }));
        EXPECT_TRUE(driver.HasReadError());
        if (!unplug) {
            EXPECT_EQ(device.GetResetPipeCount(), resets + 1);
        }
    }
}

} // namespace
