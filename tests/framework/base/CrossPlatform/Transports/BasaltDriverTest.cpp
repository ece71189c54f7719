/*
 * Drives BasaltDriver and SRecordReader from tests, with an emulated Basalt device in place of
 * hardware. The fixture writes a patch and a firmware file, then joins driver, port and device by
 * callbacks: bytes the driver writes go to the device, and its answers come back through the same
 * port. Connect is then judged by the frames the device recorded, the stage it reached and the
 * lines logged. Emulator state and the setup are arranged before Connect, since that call runs the
 * whole sequence. The later tests check frame bytes, identity replies, command bytes and S-record
 * parsing without the fixture.
 */
#include "Transports/BasaltDriver.h"
#include "Transports/SRecordReader.h"
#include "Transports/USBToSerialDriver.h"
#include "emulators/BasaltEmulator.h"
#include "emulators/EmulatedSerialPort.h"
#include "emulators/UsbSerialBridgeEmulator.h"
#include "support/MessageCapture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One S-record of the type with its address bytes and data, checksum included.
QByteArray SRecord(char type, quint32 address, int addressBytes, const QByteArray& data)
{
    // The count covers the address, the data and the checksum byte still to come. For type 1,
    // address 512 and "ab" the bytes are 05 02 00 61 62; they sum to 0xCA, so the checksum is 35
    // and the line reads S1050200616235.
    QByteArray bytes(1, char(addressBytes + data.size() + 1));
    // The address goes out high byte first, and bytes above addressBytes are dropped, so the
    // caller must pick a width that holds it.
    for (int i = addressBytes - 1; i >= 0; --i)
        bytes.append(char((address >> (8 * i)) & 0xFF));
    bytes.append(data);
    int sum = 0;
    for (char b : bytes)
        sum += uchar(b);
    bytes.append(char(~sum & 0xFF));
    return QByteArray("S") + type + bytes.toHex().toUpper() + "\r\n";
}

// A dummy image of count bytes from the load address as S2 records of 32.
QByteArray SRecordImage(int count, quint32 start = 512)
{
    QByteArray text = SRecord('0', 0, 2, "dummy");
    for (int at = 0; at < count; at += 32) {
        QByteArray data;
        // The last record is cut to what is left: 500 bytes give fifteen records of 32 and one of
        // 20. The byte pattern repeats only after 256 bytes, so a 240-byte frame that is misplaced
        // or sent twice shows up in a comparison.
        for (int i = at; i < qMin(count, at + 32); ++i)
            data.append(char(i * 13 + 1));
        text += SRecord('2', start + quint32(at), 3, data);
    }
    // The S8 end record matches the three-byte addresses of the S2 records and carries no data.
    return text + SRecord('8', start, 3, QByteArray());
}

// Each byte follows from its index, so a change the driver makes at one position stands out
// against its neighbours.
QByteArray BasaltPatch()
{
    QByteArray patch(BasaltDriver::kPatchSize, '\0');
    for (int i = 0; i < patch.size(); ++i)
        patch[i] = char(0x40 + i);
    return patch;
}

// A Basalt device on a COM port or behind the USB bridge, with dummy code
// files in a folder of its own.
class BasaltFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        WriteFile(QStringLiteral("patch.bin"), BasaltPatch());
        WriteFile(QStringLiteral("ram.s28"), SRecordImage(500));
        m_setup.patchPath = m_dir.filePath(QStringLiteral("patch.bin"));
        m_setup.firmwarePath = m_dir.filePath(QStringLiteral("ram.s28"));
        m_setup.patchStartMs = 0;
        m_setup.firmwareStartMs = 0;
    }
    void TearDown() override
    {
        // Only OnBridge creates this port, so tests on the COM port have nothing to stop. The
        // thread has to end here, while the emulators it may still reach exist.
        if (m_bridgePort) {
            EXPECT_TRUE(m_bridgePort->StopDataThread());
        }
    }

    // Opening for write truncates, so a test can replace a file that SetUp made. A failed ASSERT
    // returns from this helper alone and the calling test runs on.
    void WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Wires driver, port and device for a COM port. Changes to m_setup must come before this call,
    // because the setup is handed to the driver here; device behaviour can still be changed
    // afterwards.
    std::unique_ptr<BasaltDriver> OnComPort()
    {
        m_port.SetOpen(true);
        m_port.SetPeer([this](const QByteArray& written) { m_device.ReceiveSerial(written); });
        m_device.SetSerialSink([this](const QByteArray& bytes) { m_port.SendToHost(bytes); });
        // The device asks for the rate through a callback, so it sees the line settings in force
        // at that moment and not those at wiring time.
        m_device.SetBaudSource([this] { return m_port.GetCurrentLine().baud; });
        auto driver = std::make_unique<BasaltDriver>(&m_port);
        driver->SetSetup(m_setup);
        return driver;
    }

    // Does the same as OnComPort for the bridge, with one layer more: the driver talks to a
    // USBToSerialDriver, which in turn uses the emulated bridge. The fixture keeps that port
    // because the driver gets only a raw pointer to it.
    std::unique_ptr<BasaltDriver> OnBridge()
    {
        m_bridge.SetPeer([this](const QByteArray& written) { m_device.ReceiveSerial(written); });
        m_device.SetSerialSink([this](const QByteArray& bytes) { m_bridge.SendToHost(bytes); });
        m_device.SetBaudSource([this] { return m_bridge.GetBaudRate(); });
        m_bridgePort = std::make_unique<USBToSerialDriver>(true);
        m_bridgePort->SetUsbDriver(&m_bridge);
        auto driver = std::make_unique<BasaltDriver>(m_bridgePort.get());
        driver->SetSetup(m_setup);
        return driver;
    }

    // Reduces the recorded frames to their data lengths in order of arrival, which is enough to
    // tell patch from firmware: 118 bytes against blocks of up to 240.
    QVector<int> FrameSizes() const
    {
        QVector<int> sizes;
        for (const BasaltEmulator::Frame& frame : m_device.GetFrames())
            sizes.append(frame.data.size());
        return sizes;
    }

    QTemporaryDir m_dir;
    BasaltDriver::Setup m_setup;
    BasaltEmulator m_device;
    EmulatedSerialPort m_port{QString(), QStringLiteral("ttyS0")};
    UsbSerialBridgeEmulator m_bridge;
    // Declared after m_bridge so that it is destroyed first, as it holds a pointer to the bridge.
    std::unique_ptr<USBToSerialDriver> m_bridgePort;
};

TEST_F(BasaltFixture, ABridgeDeviceAlreadyInRamConnectsAtTheWorkingRateWithoutDownload)
{
    // The device starts in its final stage at the bridge's working rate, so any recorded frame
    // would mean a needless download.
    m_device.SetStage(BasaltEmulator::Stage::Ram, 125000);
    auto driver = OnBridge();
    MessageCapture messages;
    EXPECT_TRUE(driver->Connect());
    EXPECT_EQ(m_bridge.GetBaudRate(), 125000);
    EXPECT_TRUE(m_device.GetFrames().isEmpty());
    EXPECT_EQ(messages.GetLines().filter(QStringLiteral("Basalt")),
              QStringList({QStringLiteral("Connecting to Basalt..."),
                           QStringLiteral("Basalt successfully connected.")}));
}

TEST_F(BasaltFixture, ABootingComDeviceGetsThePatchThenTheFirmwareInFramesOf240)
{
    auto driver = OnComPort();
    MessageCapture messages;
    ASSERT_TRUE(driver->Connect());
    EXPECT_EQ(m_device.GetStage(), BasaltEmulator::Stage::Ram);
    const QVector<BasaltEmulator::Frame> frames = m_device.GetFrames();
    ASSERT_EQ(frames.size(), 4);
    EXPECT_EQ(frames[0].address, 512u);
    QByteArray patch = BasaltPatch();
    // The driver overwrites this byte before sending; the file itself holds 0x40 + 35 = 0x63
    // there.
    patch[35] = 25;
    EXPECT_EQ(frames[0].data, patch) << "a COM port's patch carries link byte 25";
    // The patch travels as one frame, then the 500 firmware bytes as 240 + 240 + 20. The 32-byte
    // records of the file leave no trace in the framing.
    EXPECT_EQ(FrameSizes(), QVector<int>({118, 240, 240, 20}));
    // The firmware loads from the same address as the patch, and each frame starts where the last
    // one ended: 512, 512 + 240 = 752, 752 + 240 = 992.
    EXPECT_EQ(frames[1].address, 512u);
    EXPECT_EQ(frames[2].address, 752u);
    EXPECT_EQ(frames[3].address, 992u);
    QByteArray image;
    for (int i = 1; i < 4; ++i)
        image += frames[i].data;
    QByteArray expected;
    for (int i = 0; i < 500; ++i)
        expected.append(char(i * 13 + 1));
    EXPECT_EQ(image, expected);
    EXPECT_EQ(messages.GetLines().last(), QStringLiteral("Basalt successfully connected."));
}

TEST_F(BasaltFixture, ABootingBridgeDeviceMovesToTheBridgeRateAfterItsPatch)
{
    auto driver = OnBridge();
    ASSERT_TRUE(driver->Connect());
    EXPECT_EQ(m_device.GetStage(), BasaltEmulator::Stage::Ram);
    ASSERT_FALSE(m_device.GetFrames().isEmpty());
    EXPECT_EQ(m_device.GetFrames().first().data.at(35), char(3)) << "the bridge's link byte";
    EXPECT_EQ(m_bridge.GetBaudRate(), 125000);
}

TEST_F(BasaltFixture, APatchOnlyBridgeDeviceIsGivenItsFirmwareNotCountedConnected)
{
    // The device answers at the working rate but runs only the patch, so Connect must tell this
    // stage from the finished one and resume with the firmware.
    m_device.SetStage(BasaltEmulator::Stage::Patched, 125000);
    auto driver = OnBridge();
    ASSERT_TRUE(driver->Connect());
    EXPECT_EQ(m_device.GetStage(), BasaltEmulator::Stage::Ram);
    EXPECT_EQ(FrameSizes(), QVector<int>({240, 240, 20})) << "the firmware alone";
}

class BasaltConnectFailureTest : public BasaltFixture, public ::testing::WithParamInterface<int>
{
public:
    // Sets up one failure and returns the last line expected in the log and the number of frames
    // the device should have recorded by then. It must run before OnComPort, since case 2 changes
    // m_setup.
    void Arrange(int which, QString* line, int* frames)
    {
        switch (which) {
        case 0:
            m_device.CorruptEchoOfFrame(0);
            *line = QStringLiteral("Failed to download Basalt patch code");
            *frames = 1;
            break;
        case 1:
            m_device.SetSilentAfterPatch(true);
            *line = QStringLiteral("Failed to detect Basalt after patch code was loaded");
            *frames = 1;
            break;
        // One frame is expected although the firmware file is missing: the patch has already gone
        // out when the firmware is read. Cases 3 and 4 rest on the same order.
        case 2:
            m_setup.firmwarePath = m_dir.filePath(QStringLiteral("missing.s28"));
            *line = QStringLiteral("Failed to read Basalt firmware at %1: err=1").arg(m_setup.firmwarePath);
            *frames = 1;
            break;
        // An empty file is read without error and yields length 0, so the message is about missing
        // data and not about a failed read.
        case 3:
            WriteFile(QStringLiteral("ram.s28"), QByteArray());
            *line = QStringLiteral("Failed: Basalt firmware contains no data");
            *frames = 1;
            break;
        case 4:
            WriteFile(QStringLiteral("ram.s28"), "S2 this is no record\n");
            *line = QStringLiteral("Failed to read Basalt firmware at %1: err=2").arg(m_setup.firmwarePath);
            *frames = 1;
            break;
        // Frames are counted from 0 with the patch included, so number 2 is the second firmware
        // frame. It is recorded despite its bad echo, which gives three frames.
        case 5:
            m_device.CorruptEchoOfFrame(2);
            *line = QStringLiteral("Failed to download Basalt firmware");
            *frames = 3;
            break;
        case 6:
            m_device.SetNeverReachesRam(true);
            *line = QStringLiteral("Failed to detect Basalt after loading main firmware");
            *frames = 4;
            break;
        // A patch of 100 bytes is short of the full size and is refused before anything is sent.
        case 7:
            WriteFile(QStringLiteral("patch.bin"), BasaltPatch().left(100));
            *line = QStringLiteral("Failed to read Basalt patch code at %1").arg(m_setup.patchPath);
            *frames = 0;
            break;
        // Reached by parameter 8. A device that never answers adds no line of its own, so the
        // opening message stays the last one.
        default:
            m_device.SetSilent(true);
            *line = QStringLiteral("Connecting to Basalt...");
            *frames = 0;
            break;
        }
    }
};

TEST_P(BasaltConnectFailureTest, EachStepLogsItsOwnLineAndStopsThere)
{
    QString line;
    int frames = 0;
    Arrange(GetParam(), &line, &frames);
    auto driver = OnComPort();
    MessageCapture messages;
    EXPECT_FALSE(driver->Connect());
    ASSERT_FALSE(messages.GetLines().isEmpty());
    EXPECT_EQ(messages.GetLines().last(), line);
    EXPECT_EQ(m_device.GetFrames().size(), frames);
}

// Range excludes its end, giving 0 to 8: the eight numbered cases and the default. A new case
// needs a higher end here, or it never runs.
INSTANTIATE_TEST_SUITE_P(Steps, BasaltConnectFailureTest, ::testing::Range(0, 9));

TEST_F(BasaltFixture, AWrongEchoStopsTheDownloadAtThatFrame)
{
    auto driver = OnComPort();
    // Download is called without Connect, so the test sets the line itself; the device takes its
    // rate from this port.
    m_port.SetParams(19200, 0, 8, 1);
    m_device.CorruptEchoOfFrame(1);
    const QByteArray data(500, 'x');
    EXPECT_FALSE(driver->Download(512, data.constData(), data.size()));
    // 500 bytes would need three frames. The second is recorded, its echo fails, and the last 20
    // bytes are never sent.
    EXPECT_EQ(FrameSizes(), QVector<int>({240, 240}));
    EXPECT_TRUE(driver->Download(512, nullptr, 0)) << "nothing to send succeeds at once";
}

TEST(BasaltFrames, AFrameCarriesCountAddressDataAndTheOnesComplementSum)
{
    quint8 checksum = 0;
    const QByteArray frame = BasaltDriver::MakeFrame(0x0102F0, "\x10\x20", 2, &checksum);
    // The count 06 is three address bytes, two data bytes and the checksum. The leading 02 stands
    // outside both the count and the sum.
    EXPECT_EQ(frame.toHex(' '), QByteArray("02 06 01 02 f0 10 20 d6"));
    EXPECT_EQ(checksum, 0xD6); // ~(6 + 1 + 2 + 0xF0 + 0x10 + 0x20) = ~0x129
}

TEST(BasaltIdentity, FieldsAreTrimmedAndOnlyBasaltiCounts)
{
    // The two flags are compared only for accepted replies, so their values in refused rows have
    // no effect.
    struct Case
    {
        QByteArray reply;
        bool accepted;
        bool ram;
        bool not11;
    };
    const Case cases[] = {{"Basalti 1.1 RAM                ", true, true, false},
                          {"Basalti 1.2 BOOT", true, false, true},
                          {"Basalti 2.0 RAM", true, true, true},
                          {"Basalt2 1.1 RAM                ", false, false, false},
                          {"Bas", false, false, false},
                          {QByteArray(31, '\xFF'), false, false, false}};
    for (const Case& c : cases) {
        // A fresh device for each reply keeps the identify count below from carrying over between
        // cases.
        BasaltEmulator device;
        EmulatedSerialPort port;
        port.SetPeer([&](const QByteArray& written) { device.ReceiveSerial(written); });
        device.SetSerialSink([&](const QByteArray& bytes) { port.SendToHost(bytes); });
        device.SetIdentifyReply(c.reply);
        BasaltDriver driver(&port);
        bool ram = false;
        bool not11 = false;
        EXPECT_EQ(driver.Identify(&ram, &not11), c.accepted) << c.reply.constData();
        if (c.accepted) {
            EXPECT_EQ(ram, c.ram) << c.reply.constData();
            EXPECT_EQ(not11, c.not11) << c.reply.constData();
        } else {
            EXPECT_EQ(device.GetIdentifyCount(), 2) << "a refused reply is asked once more";
        }
    }
}

TEST(BasaltCommands, MeasurementCommandsTravelAsTheirFrames)
{
    BasaltEmulator device;
    device.SetStage(BasaltEmulator::Stage::Ram, 19200);
    EmulatedSerialPort port;
    // No sink is wired back to the port, so these commands have to succeed without an answer from
    // the device.
    port.SetPeer([&](const QByteArray& written) { device.ReceiveSerial(written); });
    BasaltDriver driver(&port);
    EXPECT_TRUE(driver.SetChannelConfig(1, 2));
    EXPECT_TRUE(driver.SetTiming(0x01020304, 0x05060708, 0x090A, 0x0B));
    EXPECT_TRUE(driver.SetTrigger(3, 4, 0x1234));
    EXPECT_TRUE(driver.SetRotaryResolution(5));
    EXPECT_TRUE(driver.StartSampling());
    EXPECT_TRUE(driver.RequestSample());
    EXPECT_TRUE(driver.StopSampling());
    QStringList sent;
    for (const QByteArray& command : device.GetCommands())
        sent << QString::fromLatin1(command.toHex());
    // Multi-byte values travel high byte first: the timing command is 12, then 01020304, 05060708,
    // 090a and 0b. The space in that literal is stripped before comparing.
    EXPECT_EQ(sent,
              QStringList({"110102", "12010203040506070809 0a0b", "1303041234", "1405", "21", "27", "22"})
                  .replaceInStrings(QStringLiteral(" "), QString()));
    EXPECT_EQ(port.GetPurgeRxCount(), 1) << "starting purges the receive side first";

    // A driver built without a port must refuse each call by returning false instead of using a
    // null port.
    BasaltDriver portless;
    EXPECT_FALSE(portless.StartSampling());
    EXPECT_FALSE(portless.SendByte(1));
    EXPECT_FALSE(portless.Connect());
    char byte;
    EXPECT_FALSE(portless.ReadData(&byte, 1, nullptr, 0));
}

struct SRecordCase
{
    // Becomes part of the test name, so it must be unique and hold only letters and digits.
    const char* name;
    QByteArray text;
    int error;
    // Distance from the image start to the end of the furthest data, not the number of bytes read.
    // It is checked only when parsing succeeds.
    int length;
};

class SRecordReaderTest : public ::testing::TestWithParam<SRecordCase>
{
};

TEST_P(SRecordReaderTest, ReadsOrRefusesTheText)
{
    const SRecordCase& c = GetParam();
    QByteArray image;
    // Starts at a value no case expects, so a parser that succeeds without setting the length is
    // caught.
    int length = -1;
    EXPECT_EQ(SRecordReader::Parse(c.text, 512, 16384, &image, &length), c.error);
    if (c.error == SRecordReader::kOk) {
        EXPECT_EQ(length, c.length);
        // The image has the full size however little data the text holds, so callers must go by
        // length.
        EXPECT_EQ(image.size(), 16384);
    }
}

// The image spans addresses 512 to 16895. Two bytes at 16894 just fit, while at 16895 the second
// falls outside; at 511 the record is refused even though its second byte would fit. One byte at
// 0xFFFFFFFF ends at 0 in 32-bit arithmetic, so the range check must not wrap. The three-type case
// ends at 702, hence length 190. For the bad checksum, 05 02 00 61 62 calls for 35, not 00; in the
// count case nine bytes are announced and five follow.
INSTANTIATE_TEST_SUITE_P(
    Records, SRecordReaderTest,
    ::testing::Values(
        SRecordCase{"ThreeRecordTypes",
                    SRecord('1', 512, 2, "ab") + SRecord('2', 600, 3, "cd") + SRecord('3', 700, 4, "ef"), 0,
                    190},
        SRecordCase{"EmptyFileHasNoData", QByteArray(), 0, 0},
        SRecordCase{"HeaderOnlyHasNoData", SRecord('0', 0, 2, "hdr") + SRecord('9', 0, 2, QByteArray()), 0,
                    0},
        SRecordCase{"LastByteOfTheImage", SRecord('2', 16894, 3, "yz"), 0, 16384},
        SRecordCase{"BelowTheImage", SRecord('2', 511, 3, "yz"), SRecordReader::kOutOfRange, 0},
        SRecordCase{"PastTheImage", SRecord('2', 16895, 3, "yz"), SRecordReader::kOutOfRange, 0},
        SRecordCase{"FarAddressDoesNotWrap", SRecord('3', 0xFFFFFFFF, 4, "y"), SRecordReader::kOutOfRange, 0},
        SRecordCase{"BadChecksum", "S1050200616200\n", SRecordReader::kBadChecksum, 0},
        SRecordCase{"CountDisagrees", "S1090200616230\n", SRecordReader::kBadRecord, 0},
        SRecordCase{"OddDigits", "S10502006162F\n", SRecordReader::kBadRecord, 0},
        SRecordCase{"NotHex", "S105020061GG36\n", SRecordReader::kBadRecord, 0},
        SRecordCase{"UnknownType", "S405020061626A\n", SRecordReader::kBadRecord, 0},
        SRecordCase{"NoRecordMark", "hello\n", SRecordReader::kBadRecord, 0},
        SRecordCase{"DataAfterTheEndIsIgnored",
                    SRecord('2', 512, 3, "a") + SRecord('8', 512, 3, QByteArray()) + "garbage\n", 0, 1}),
    [](const ::testing::TestParamInfo<SRecordCase>& info) { return std::string(info.param.name); });

// A file that cannot be opened gets its own code, so callers can tell it from text that was read
// and refused.
TEST(SRecordReaderFile, AMissingFileIsAnOpenFailure)
{
    SRecordReader reader;
    QByteArray image;
    int length = 0;
    EXPECT_EQ(reader.ReadImage(QStringLiteral("/nonexistent/BasaltRam.S28"), 512, 16384, &image, &length),
              SRecordReader::kOpenFailed);
}

} // namespace
