// The wireless-sensor driver over the whole dongle path: the BGAPI scanner
// finds the sensor's advertisement, its device connects and discovers the
// sensor's attributes through the dongle emulator, and the driver's
// commands, the sample stream with its losses and resends, and the burst
// transfers travel as attribute writes and value events to and from the
// emulated sensor behind the dongle.
#include "Transports/BLEDDevice.h"
#include "Transports/BLEDScanner.h"
#include "Transports/INorvaBLEDriverEvents.h"
#include "Transports/ISerialPort.h"
#include "Transports/NorvaBLEDriver.h"
#include "Transports/NorvaBLESensorInfo.h"

#include "emulators/BgapiDongleEmulator.h"
#include "emulators/WirelessSensorEmulator.h"
#include "fakes/FakeMonotonicClock.h"
#include "support/MessageCapture.h"
#include "support/TestTimeScale.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <memory>

namespace {

constexpr int kDongleMotionType = 1042;
constexpr int kDongleReadNvr = 37;
constexpr int kDongleConnectionInfo = 39;
const char kDongleSensorName[] = "Motion 123-456";

QByteArray DongleSensorHex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// What the driver reports, from the dongle's event thread.
struct DongleDriverEvents : INorvaBLEDriverEvents
{
    void OnBatteryInfo(int voltageMv, int percent, bool low, bool charging, bool full) override
    {
        Add(QStringLiteral("battery %1 %2 %3%4%5")
                .arg(voltageMv)
                .arg(percent)
                .arg(low)
                .arg(charging)
                .arg(full));
    }
    void OnRecvSensorID(int channelIndex, int sensorId) override
    {
        Add(QStringLiteral("sensor %1 %2").arg(channelIndex).arg(sensorId));
    }
    void OnInterfaceDisconnected(int code) override { Add(QStringLiteral("disconnected %1").arg(code)); }
    void OnDeviceError(int a, int b) override { Add(QStringLiteral("device error %1 %2").arg(a).arg(b)); }
    void Add(const QString& event)
    {
        QMutexLocker lock(&mutex);
        events << event;
    }
    QStringList Events()
    {
        QMutexLocker lock(&mutex);
        return events;
    }
    QMutex mutex;
    QStringList events;
};

// A sensor behind the dongle, advertising its name; the driver finds it on
// the dongle's scanner. The sensor is declared first: it outlives the dongle
// and the scanner, which both call it.
class NorvaBLEDongleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A sensor of the dongle's day: a connection info without packet
        // sizes, so 20-byte packets both ways.
        sensor.SetReply(kDongleConnectionInfo, WirelessSensorEmulator::Reply{0, DongleSensorHex("01563412")});
        dongle.AddSensor(address, &sensor);
        BLEDScanner::Settings settings;
        settings.findPort = [this] { return dongle.GetPortName(); };
        settings.makePort = [this] { return dongle.CreatePort(); };
        settings.clock = &clock;
        settings.commandWaitMs = ScaledMs(2000);
        settings.connectStepMs = ScaledMs(2000);
        settings.portPollMs = 10;
        scanner = std::make_unique<BLEDScanner>(settings);
        ASSERT_TRUE(scanner->StartScan());
        dongle.SendScanResponse(-60, address, 0,
                                BgapiDongleEmulator::AdName(QByteArray(kDongleSensorName) + ">S") +
                                    BgapiDongleEmulator::AdTxPower(0));
        ASSERT_TRUE(WaitUntil([this] { return scanner->FindByAddress(address) != nullptr; }));
        driver = std::make_unique<NorvaBLEDriver>(
            [this](const QString& name) {
                return NorvaBLEDriver::FindOnScanners(nullptr, scanner.get(), name);
            },
            &clock);
        driver->SetEventHandler(&events);
    }
    void TearDown() override
    {
        driver.reset();
        scanner.reset();
    }
    bool Connect() { return driver->Connect(QString::fromLatin1(kDongleSensorName)); }

    WirelessSensorEmulator sensor{QString::fromLatin1(kDongleSensorName), kDongleMotionType};
    const QByteArray address = DongleSensorHex("31 00 00 00 00 0A");
    FakeMonotonicClock clock;
    BgapiDongleEmulator dongle;
    std::unique_ptr<BLEDScanner> scanner;
    DongleDriverEvents events;
    std::unique_ptr<NorvaBLEDriver> driver;
};

} // namespace

TEST_F(NorvaBLEDongleTest, ConnectFindsTheSensorsAttributesAndSwitchesItsNotificationsOn)
{
    MessageCapture log;
    ASSERT_TRUE(Connect());
    BLEDDevice* device = scanner->FindByAddress(address);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(driver->GetDevice(), device);
    EXPECT_EQ(driver->GetDeviceTypeId(), kDongleMotionType);
    // Every characteristic of the sensor, by its short id, at the handle the
    // sensor's layout gives it.
    const QVector<BLEDDevice::Characteristic> found = device->GetCharacteristics();
    EXPECT_EQ(found.size(), 3 + 4 * 4);
    for (const BLEDDevice::Characteristic& characteristic : found)
        EXPECT_EQ(characteristic.handle, BgapiDongleEmulator::SensorHandle(characteristic.id))
            << std::hex << characteristic.id;
    // The descriptor writes reached the sensor as its notifications, in the
    // driver's order.
    EXPECT_EQ(sensor.GetNotifyIds(),
              (QVector<quint32>{0x4A000003, 0x4A000104, 0x4A000103, 0x4A000204, 0x4A000203, 0x4A000304,
                                0x4A000303, 0x4A000404, 0x4A000403}));
    // The connection info came back through the dongle: four bytes keep the
    // packets at 20.
    EXPECT_EQ(sensor.GetSentOn(0x4A000002).size(), 1);
    EXPECT_EQ(driver->GetMaxSendPacket(), 20);
    EXPECT_EQ(driver->GetMaxRecvPacket(), 20);
    EXPECT_TRUE(log.GetLines().contains(
        QStringLiteral("BLE Connect: maxSendPkt=20 maxRecvPkt=20 ConnInterval=0ms heap=0 ExtdPkts=0")))
        << log.GetLines().join('\n').toStdString();
}

TEST_F(NorvaBLEDongleTest, CommandsAndTheSensorsOwnResponsesTravelBothWays)
{
    ASSERT_TRUE(Connect());
    sensor.SetReply(21, WirelessSensorEmulator::Reply{0, QByteArray("\x02\x07v2.7", 6)});
    int major = 0;
    int minor = 0;
    QString text;
    ASSERT_TRUE(driver->GetFirmwareVersion(major, minor, text));
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 7);
    EXPECT_EQ(text, QStringLiteral("v2.7"));

    // A refusal from the sensor fails the command; silence times it out.
    sensor.SetReply(40, WirelessSensorEmulator::Reply{5, {}});
    EXPECT_FALSE(driver->SetRange(0, 3));
    EXPECT_EQ(sensor.GetSentOn(0x4A000102).last().bytes, DongleSensorHex("28 000003"));
    sensor.SetReply(kDongleReadNvr, WirelessSensorEmulator::Reply{0, {}, true});
    quint8 buffer[4] = {};
    int got = 0;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(driver->ReadNVR(9, buffer, 4, got));
    EXPECT_GE(timer.elapsed(), 900);

    // The unsolicited responses of the device and of a sensor channel.
    sensor.Respond(0, DongleSensorHex("85 D20F 5A00 05"));
    sensor.Respond(2, DongleSensorHex("82 0308"));
    sensor.Respond(0, DongleSensorHex("83 2A"));
    ASSERT_TRUE(WaitUntil([&] { return events.Events().size() == 3; }))
        << events.Events().join(", ").toStdString();
    EXPECT_EQ(events.Events(),
              QStringList({QStringLiteral("battery 4050 90 011"), QStringLiteral("sensor 1 2051"),
                           QStringLiteral("device error 0 42")}));
    EXPECT_EQ(dongle.GetDroppedNotifications(), 0);
}

TEST_F(NorvaBLEDongleTest, SamplesStreamWithLossAndResendsAndArriveWhole)
{
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(driver->SetCompression(0, true, 0));
    const quint16 start = 0xFFFE;
    ASSERT_TRUE(driver->StartSampling(&start, 1));

    QVector<qint32> samples;
    for (int i = 0; i < 300; ++i)
        samples.append((i * i * 37) % 5000 - (i % 3 == 0 ? 2000 : 0));
    // 19 bytes of codes after the sequence byte fill a 20-byte notification.
    const QVector<QByteArray> payloads = WirelessSensorEmulator::Compress(samples, 0, 19, true);
    ASSERT_GT(payloads.size(), 33) << "the sequence wraps";
    const auto lastAck = [this] {
        const auto acks = sensor.GetAcks(1);
        return acks.isEmpty() ? std::make_pair(0xFFFFFFFFu, -1) : acks.last();
    };
    for (int at = 0; at < payloads.size(); at += 8) {
        const int count = qMin(8, payloads.size() - at);
        const int last = (at + count - 1) % 32;
        // One packet of each chunk but a short last one is lost on its way.
        const QVector<int> dropped = count > 2 ? QVector<int>{1} : QVector<int>{};
        sensor.StreamPayloads(1, payloads.mid(at, count), dropped);
        if (dropped.isEmpty())
            continue;
        // The acknowledgement of the chunk's last packet comes back through
        // the dongle asking for the lost one, which the sensor sends again.
        ASSERT_TRUE(WaitUntil([&] { return lastAck().second == last; })) << at;
        EXPECT_EQ(lastAck().first, 1u << ((at + 1) % 32)) << at;
        EXPECT_EQ(sensor.ResendRequested(), 1) << at;
        ASSERT_TRUE(WaitUntil([&] { return lastAck() == std::make_pair(0u, last); })) << at;
    }
    // A bare sequence byte asks for the acknowledgement that covers the end.
    const int acks = sensor.GetAcks(1).size();
    sensor.SendPacket(1, QByteArray(1, char(payloads.size() % 32)));
    ASSERT_TRUE(WaitUntil([&] { return sensor.GetAcks(1).size() > acks; }));
    EXPECT_EQ(lastAck(), std::make_pair(0u, (payloads.size() - 1) % 32));
    ASSERT_EQ(driver->GetSampleDataSize(0), samples.size() * 2);

    QByteArray out(samples.size() * 2 + 2, 0);
    ASSERT_EQ(driver->ReadSampleData(0, reinterpret_cast<quint8*>(out.data()), out.size(), 2),
              samples.size() * 2);
    for (int i = 0; i < samples.size(); ++i)
        ASSERT_EQ(qint16(quint16(quint8(out[2 * i]) | quint8(out[2 * i + 1]) << 8)), qint16(samples[i])) << i;
}

TEST_F(NorvaBLEDongleTest, BurstsCrossTheDongleInTwentyBytePacketsAndLostOnesComeAgain)
{
    ASSERT_TRUE(Connect());
    EXPECT_EQ(driver->GetMaxTransferSize(true), 256);
    QByteArray written;
    for (int i = 0; i < 256; ++i)
        written.append(char(i * 11 + 3));
    ASSERT_TRUE(
        driver->DoBurstWriteTransfer(reinterpret_cast<const quint8*>(written.constData()), written.size()));
    // Sixteen packets of sixteen bytes, each a write of the command
    // characteristic through the dongle.
    int packets = 0;
    for (const auto& sent : sensor.GetSentOn(0x4A000002))
        packets += !sent.bytes.isEmpty() && quint8(sent.bytes[0]) == 10 && sent.bytes.size() == 18;
    EXPECT_EQ(packets, 16);
    ASSERT_TRUE(driver->XferBurstRam(false, NorvaBLEDriver::kBurstRecordLocation, 12, written.size()));
    EXPECT_EQ(sensor.GetRecord(12), written);

    int moved = 0;
    ASSERT_TRUE(driver->XferBurstRam(true, NorvaBLEDriver::kBurstRecordLocation, 12, 256, &moved));
    EXPECT_EQ(moved, 256);
    sensor.DropBurstPackets({0, 9, 15});
    QByteArray read(256, '\0');
    ASSERT_TRUE(driver->DoBurstReadTransfer(reinterpret_cast<quint8*>(read.data()), read.size()));
    EXPECT_EQ(read, written);
}

// The link drops (the host's own disconnection keeps the device listed):
// connecting again skips discovery and switches every notification on anew,
// so the sensor's answers come back as before.
TEST_F(NorvaBLEDongleTest, ADroppedLinkConnectsAgainWithItsNotifications)
{
    ASSERT_TRUE(Connect());
    BLEDDevice* device = scanner->FindByAddress(address);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(driver->Disconnect());
    dongle.SendDisconnected(device->GetConnectionHandle(), 0x0216);
    ASSERT_TRUE(WaitUntil([&] { return events.Events().contains(QStringLiteral("disconnected 0")); }));
    EXPECT_EQ(driver->GetDevice(), nullptr);
    EXPECT_EQ(scanner->FindByAddress(address), device);

    // Nobody listens now: what the sensor says goes nowhere.
    const int dropped = dongle.GetDroppedNotifications();
    sensor.Respond(0, DongleSensorHex("83 01"));
    EXPECT_EQ(dongle.GetDroppedNotifications(), dropped + 1);

    dongle.ClearCommands();
    ASSERT_TRUE(Connect());
    EXPECT_EQ(dongle.GetCommands(6, 3).size(), 1);
    EXPECT_TRUE(dongle.GetCommands(4, 1).isEmpty()) << "no second discovery";
    EXPECT_EQ(sensor.GetNotifyIds().size(), 18);
    sensor.SetReply(21, WirelessSensorEmulator::Reply{0, QByteArray("\x03\x01", 2)});
    int major = 0;
    int minor = 0;
    QString text;
    ASSERT_TRUE(driver->GetFirmwareVersion(major, minor, text));
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 1);
}

TEST_F(NorvaBLEDongleTest, APulledDongleLetsTheDriverGoOfItsDevice)
{
    ASSERT_TRUE(Connect());
    sensor.StreamPayloads(1, {DongleSensorHex("0102"), DongleSensorHex("0304")});
    dongle.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return events.Events().contains(QStringLiteral("disconnected -1")); }));
    EXPECT_EQ(driver->GetDevice(), nullptr);
    EXPECT_EQ(scanner->GetDeviceCount(), 0);
    // What the sensor still says reaches nobody; commands fail at once.
    sensor.StreamPayloads(1, {DongleSensorHex("0506")});
    EXPECT_FALSE(driver->SetRange(0, 1));
    EXPECT_FALSE(Connect());
}

TEST(NorvaBLEDonglePty, TheSensorAnswersThroughARealSerialPort)
{
    WirelessSensorEmulator sensor{QString::fromLatin1(kDongleSensorName), kDongleMotionType};
    sensor.SetReply(21, WirelessSensorEmulator::Reply{0, QByteArray("\x01\x04", 2)});
    BgapiDongleEmulator dongle;
    const QByteArray address = DongleSensorHex("32 00 00 00 00 0A");
    dongle.AddSensor(address, &sensor);
    const QString path = dongle.ServePtyPath();
    ASSERT_FALSE(path.isEmpty());
    BLEDScanner::Settings settings;
    settings.findPort = [&] { return path; };
    settings.commandWaitMs = ScaledMs(2000);
    settings.connectStepMs = ScaledMs(2000);
    BLEDScanner scanner(settings);
    ASSERT_TRUE(scanner.StartScan());
    dongle.SendScanResponse(-60, address, 0,
                            BgapiDongleEmulator::AdName(QByteArray(kDongleSensorName) + ">S"));
    ASSERT_TRUE(WaitUntil([&] { return scanner.FindByAddress(address) != nullptr; }));
    NorvaBLEDriver driver(
        [&](const QString& name) { return NorvaBLEDriver::FindOnScanners(nullptr, &scanner, name); });
    ASSERT_TRUE(driver.Connect(QString::fromLatin1(kDongleSensorName)));
    int major = 0;
    int minor = 0;
    QString text;
    ASSERT_TRUE(driver.GetFirmwareVersion(major, minor, text));
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 4);
    driver.SetEventHandler(nullptr);
}
