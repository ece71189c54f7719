// A wireless motion sensor found through the Bluetooth LE dongle, as the
// program meets one: the hardware manager's scan lists it, the manager makes
// its interface by name, the interface's driver connects through the BGAPI
// dongle, and a run records the sensor's packets (some lost and sent again)
// as positions of the trajectory.
#include "SensorModelFixture.h"

#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "HardwareInterfaces/DeviceEntry.h"
#include "Interfaces/BLEInterface.h"
#include "Transports/BLEDScanner.h"
#include "Transports/ISerialPort.h"
#include "Transports/NorvaBLEDriver.h"
#include "emulators/BgapiDongleEmulator.h"
#include "emulators/EmulatedMotionCart.h"
#include "emulators/WirelessSensorEmulator.h"
#include "fakes/ScopedDatasheetSet.h"
#include "support/TestTimeScale.h"
#include "support/WaitUntil.h"

#include <cmath>

namespace {

constexpr int kDongleRoadMotionType = 1042;
constexpr int kDongleRoadMotionSensor = 2048;
const char kDongleRoadName[] = "Motion 654-321";

// The manager with the dongle as its one Bluetooth LE scanner, and the
// wireless sensor behind the dongle emulator. The sensor, the dongle and the
// scanner are the test's; the manager (and its interfaces) goes first.
class BLEDongleRoadTest : public HardwareTest
{
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        NorvaSensor::RegisterCreator(nullptr);
        BLEInterface::RegisterCreator(nullptr, [this] {
            return std::make_unique<NorvaBLEDriver>([this](const QString& name) {
                return NorvaBLEDriver::FindOnScanners(nullptr, scanner.get(), name);
            });
        });
        sensor.SetReply(39, WirelessSensorEmulator::Reply{0, QByteArray::fromHex("01214365")});
        dongle.AddSensor(address, &sensor);
        BLEDScanner::Settings settings;
        settings.findPort = [this] { return dongle.GetPortName(); };
        settings.makePort = [this] { return dongle.CreatePort(); };
        settings.clock = &clock;
        settings.commandWaitMs = ScaledMs(2000);
        settings.connectStepMs = ScaledMs(2000);
        settings.portPollMs = 10;
        scanner = std::make_unique<BLEDScanner>(settings);
        hardware->GetDeviceList().SetBLEScanners(nullptr, scanner.get());
    }
    void TearDown() override
    {
        NorvaHardware::DestroyInstance();
        scanner.reset();
        HardwareTest::TearDown();
    }
    std::pair<quint32, int> LastAck() const
    {
        const auto acks = sensor.GetAcks(1);
        return acks.isEmpty() ? std::make_pair(0xFFFFFFFFu, -1) : acks.last();
    }

    ScopedDatasheetSet products{QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR)};
    WirelessSensorEmulator sensor{QString::fromLatin1(kDongleRoadName), kDongleRoadMotionType};
    const QByteArray address = QByteArray::fromHex("6543210000A0");
    BgapiDongleEmulator dongle;
    std::unique_ptr<BLEDScanner> scanner;
};

} // namespace

TEST_F(BLEDongleRoadTest, AScannedSensorBecomesAnInterfaceThatRecordsThroughTheDongle)
{
    ASSERT_TRUE(hardware->StartWirelessScan());
    dongle.SendScanResponse(-55, address, 0,
                            BgapiDongleEmulator::AdName(QByteArray(kDongleRoadName) + ">S") +
                                BgapiDongleEmulator::AdTxPower(-4));
    Zuzer::DeviceEntry listed;
    ASSERT_TRUE(WaitUntil([&] {
        QVector<Zuzer::DeviceEntry> devices;
        hardware->GetAvailableDevices(nullptr, devices);
        for (const Zuzer::DeviceEntry& entry : devices)
            if (entry.name == QLatin1String(kDongleRoadName))
                listed = entry;
        return !listed.name.isEmpty();
    }));
    EXPECT_EQ(listed.interfaceType, kDongleRoadMotionType);
    EXPECT_FALSE(listed.flag2) << "not connected yet";

    auto* wireless = dynamic_cast<BLEInterface*>(
        hardware->GetOrCreateInterface(listed.interfaceType, listed.qualifierColour, listed.name));
    ASSERT_NE(wireless, nullptr);
    ASSERT_TRUE(wireless->IsConnected());
    EXPECT_EQ(wireless->GetConnectionName(), listed.name);
    EXPECT_EQ(sensor.GetNotifyIds().size(), 9) << "every notification switched on through the dongle";
    wireless->PollForConnections();
    NorvaSensor* motion = wireless->GetChannel(0)->GetNorvaSensor();
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->GetSensorId(), kDongleRoadMotionSensor);

    ASSERT_EQ(motion->SetSamplePeriod(0.05), 0);
    PairListener position(*motion->FindMeasurementById(1));
    ASSERT_EQ(hardware->StartSampling(false), Zuzer::ZuzerError::Ok);
    ASSERT_TRUE(hardware->IsSampling());

    QVector<qint32> halves;
    for (int k = 0; k <= 200; ++k) {
        const auto echo = quint32(std::lround(EmulatedMotionCart::EchoMicroseconds(0.05 * k)));
        halves << qint32(echo & 0xFFFF) << qint32(echo >> 16);
    }
    const QVector<QByteArray> payloads = WirelessSensorEmulator::Compress(halves, 0, 19, true);
    ASSERT_GT(payloads.size(), 20);
    for (int at = 0; at < payloads.size(); at += 10) {
        const int count = qMin(10, payloads.size() - at);
        sensor.StreamPayloads(1, payloads.mid(at, count), count > 4 ? QVector<int>{3} : QVector<int>{});
        if (count > 4) {
            // The lost packet is asked for once the chunk's last has come.
            const int last = (at + count - 1) % 32;
            ASSERT_TRUE(WaitUntil([&] { return LastAck().second == last; })) << at;
            EXPECT_EQ(sensor.ResendRequested(), 1) << at;
            ASSERT_TRUE(WaitUntil([&] { return LastAck() == std::make_pair(0u, last); })) << at;
        }
        hardware->Run().Poll();
    }
    const int acks = sensor.GetAcks(1).size();
    sensor.SendPacket(1, QByteArray(1, char(payloads.size() % 32)));
    ASSERT_TRUE(WaitUntil([&] { return sensor.GetAcks(1).size() > acks; }));
    for (int i = 0; i < 3; ++i)
        hardware->Run().Poll();
    EXPECT_EQ(hardware->StopSampling(false, false), Zuzer::ZuzerError::Ok);

    ASSERT_EQ(position.times.size(), 200u) << "no gaps and no duplicates";
    for (size_t k = 0; k < position.times.size(); ++k) {
        EXPECT_NEAR(position.times[k], 0.05 * double(k), 1e-9) << k;
        EXPECT_NEAR(position.values[k], EmulatedMotionCart::Distance(position.times[k]), 0.001) << k;
    }
    // The commands of the run went through the dongle: the sensor heard its
    // start and its stop.
    QVector<int> commands;
    for (const auto& sent : sensor.GetSentOn(NorvaBLEDriver::CharacteristicId(0, 2)))
        if (!sent.bytes.isEmpty())
            commands.append(quint8(sent.bytes[0]));
    EXPECT_TRUE(commands.contains(6));
    EXPECT_TRUE(commands.contains(7));
}
