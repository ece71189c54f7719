// The older serial interfaces behind a USB-to-serial bridge: which one
// answers on a detection port, the interface it gets, and what happens when
// it stops answering.
#include "HardwareFixture.h"

#include "Transports/USBToSerialDriver.h"
#include "emulators/BasaltEmulator.h"
#include "emulators/GraniteEmulator.h"
#include "emulators/UsbSerialBridgeEmulator.h"
#include "support/MessageCapture.h"
#include "support/TestTimeScale.h"
#include "support/WaitUntil.h"

#include <list>

namespace {

// A bridge with one of the serial interfaces behind it, wired before the
// bridge is plugged in. The bridge itself belongs to the USB manager.
struct SerialRig
{
    UsbSerialBridgeEmulator* bridge = nullptr;
    GraniteEmulator granite;
    BasaltEmulator basalt;
};

class SerialDetectionTest : public HardwareTest
{
public:
    SerialDetectionTest()
    {
        hardware->UsbArrivals().SetSerialBridgeCreator([]() -> std::unique_ptr<IUSBToSerialDriver> {
            return std::make_unique<USBToSerialDriver>(true);
        });
    }
    // The ports' reading threads stop before the emulators behind them go.
    ~SerialDetectionTest() override { hardware->UsbArrivals().CloseDetectionPorts(); }

    // A bridge carrying a Granite (type 9) or a Basalt (type 10), not yet
    // plugged in.
    std::unique_ptr<UsbSerialBridgeEmulator> Wire(int type)
    {
        rigs.emplace_back();
        SerialRig& rig = rigs.back();
        auto bridge = std::make_unique<UsbSerialBridgeEmulator>();
        rig.bridge = bridge.get();
        UsbSerialBridgeEmulator* raw = bridge.get();
        if (type == ZData::Granite) {
            bridge->SetPeer([&rig](const QByteArray& written) { rig.granite.ReceiveSerial(written); });
            rig.granite.SetSerialSink([raw](const QByteArray& bytes) { raw->SendToHost(bytes); });
        } else {
            rig.basalt.SetStage(BasaltEmulator::Stage::Ram, 125000);
            rig.basalt.SetBaudSource([raw] { return raw->GetBaudRate(); });
            bridge->SetPeer([&rig](const QByteArray& written) { rig.basalt.ReceiveSerial(written); });
            rig.basalt.SetSerialSink([raw](const QByteArray& bytes) { raw->SendToHost(bytes); });
        }
        return bridge;
    }

    // Runs the event loop until the probes' answers are handled. A round
    // over silent ports waits out each port's time-outs: the safety net is
    // wide enough for several of them on a slow (sanitized) build.
    void Settle()
    {
        ASSERT_TRUE(
            WaitUntil([this] { return !hardware->UsbArrivals().IsProbingSerialPorts(); }, ScaledMs(30000)))
            << "the serial probe never answered";
    }

    std::list<SerialRig> rigs;
};

struct DetectionCase
{
    const char* name;
    int type;
    const char* detected;
};

class SerialDetectionByType : public SerialDetectionTest,
                              public ::testing::WithParamInterface<DetectionCase>
{
};

// A bridge arriving with an interface behind it gets a new listed interface
// of that type holding the bridge's port; a new interface's channels are not
// announced.
TEST_P(SerialDetectionByType, AnArrivingBridgeGetsANewInterfaceOfTheTypeBehindIt)
{
    const DetectionCase& c = GetParam();
    EventLog events(*hardware, log);
    MessageCapture capture;
    Plug(Wire(c.type));
    // The arrival returns before the probe's answer is handled: the
    // interface appears afterwards, from the event loop.
    EXPECT_TRUE(hardware->GetInterfaces().isEmpty());
    EXPECT_TRUE(hardware->UsbArrivals().IsProbingSerialPorts());
    Settle();

    const QStringList lines = capture.GetLines();
    const int detected = lines.indexOf(QString::fromLatin1(c.detected));
    const int created = lines.indexOf(QStringLiteral("Created new interface for serial device"));
    ASSERT_GE(detected, 0) << lines.join('\n').toStdString();
    EXPECT_GT(created, detected);

    const QVector<Zuzer::IInterface*> listed = hardware->GetInterfaces();
    ASSERT_EQ(listed.size(), 1);
    auto* made = dynamic_cast<FakeNorvaInterface*>(listed[0]);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetInterfaceType(), c.type);
    ASSERT_NE(made->serialPort, nullptr);
    EXPECT_EQ(dynamic_cast<IUSBToSerialDriver*>(made->serialPort)->GetUsbDriver(), rigs.back().bridge);
    EXPECT_EQ(hardware->Roster().GetHardwareType(), c.type);
    const QString name = QString::number(c.type);
    EXPECT_EQ(TakeLog(), (QStringList{name + ".SetSerialPort", "InterfaceAdded " + name,
                                      "InterfaceConnected " + name}));
}

INSTANTIATE_TEST_SUITE_P(Interfaces, SerialDetectionByType,
                         ::testing::Values(DetectionCase{"Granite", ZData::Granite, "Detected Granite on serial port"},
                                           DetectionCase{"Basalt", ZData::Basalt, "Detected Basalt on serial port"}),
                         [](const ::testing::TestParamInfo<DetectionCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SerialDetectionTest, NothingAnsweringLeavesThePortWaitingAndNullFindsNothing)
{
    auto bridge = std::make_unique<UsbSerialBridgeEmulator>();
    Plug(std::move(bridge));
    Settle();
    EXPECT_TRUE(hardware->GetInterfaces().isEmpty());
    EXPECT_EQ(hardware->UsbArrivals().GetDetectionPortCount(), 1) << "the silent port is probed again later";
    EXPECT_EQ(hardware->DetectNorvaSerialDevice(nullptr), ZData::None);
}

// Each call attaches at most one port: a second bridge waiting at the same
// time is taken by the next call.
TEST_F(SerialDetectionTest, TwoWaitingBridgesTakeTwoCalls)
{
    std::unique_ptr<UsbSerialBridgeEmulator> first = Wire(ZData::Granite);
    std::unique_ptr<UsbSerialBridgeEmulator> second = Wire(ZData::Granite);
    // Both arrive while their devices are silent, so both ports wait.
    for (SerialRig& rig : rigs)
        rig.granite.SetSilent(true);
    usbDevices->Plug(std::move(first));
    usbDevices->Plug(std::move(second));
    hardware->Rescan();
    Settle();
    ASSERT_EQ(hardware->UsbArrivals().GetDetectionPortCount(), 2);
    ASSERT_TRUE(hardware->GetInterfaces().isEmpty());

    for (SerialRig& rig : rigs)
        rig.granite.SetSilent(false);
    hardware->CheckForSerialDevices();
    Settle();
    EXPECT_EQ(hardware->GetInterfaces().size(), 1);
    hardware->CheckForSerialDevices();
    Settle();
    const QVector<Zuzer::IInterface*> listed = hardware->GetInterfaces();
    ASSERT_EQ(listed.size(), 2);
    auto* a = dynamic_cast<FakeNorvaInterface*>(listed[0]);
    auto* b = dynamic_cast<FakeNorvaInterface*>(listed[1]);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->serialPort, nullptr);
    EXPECT_NE(b->serialPort, nullptr);
    EXPECT_NE(a->serialPort, b->serialPort);
}

// An interface of the detected type that lost its port takes the new one:
// no addition, but the connection and its channels; one still holding a port
// is passed over for a new interface.
TEST_F(SerialDetectionTest, APortlessInterfaceOfTheTypeIsReusedAndAHoldingOneIsNot)
{
    FakeNorvaInterface* waiting = Add(ZData::Granite);
    waiting->AddChannelSensor(21130);
    EventLog events(*hardware, log);
    TakeLog();
    MessageCapture capture;
    Plug(Wire(ZData::Granite));
    Settle();
    EXPECT_EQ(hardware->GetInterfaces().size(), 1);
    ASSERT_NE(waiting->serialPort, nullptr);
    EXPECT_TRUE(capture.GetLines().contains(QStringLiteral("Attached serial device to interface")));
    EXPECT_EQ(TakeLog(), (QStringList{"9.SetSerialPort", "InterfaceConnected 9", "SensorConnected 21130",
                                      "ChannelConnected 1"}));

    Plug(Wire(ZData::Granite));
    Settle();
    const QVector<Zuzer::IInterface*> listed = hardware->GetInterfaces();
    ASSERT_EQ(listed.size(), 2) << "the interface holding a port is not taken again";
    auto* created = dynamic_cast<FakeNorvaInterface*>(listed[1]);
    ASSERT_NE(created, nullptr);
    EXPECT_NE(created->serialPort, nullptr);
    EXPECT_NE(created->serialPort, waiting->serialPort);
    EXPECT_TRUE(TakeLog().contains(QStringLiteral("InterfaceAdded ") + created->GetName()));
}

// An interface that no longer answers loses its port once, stays listed with
// its sensors, and is announced disconnected.
TEST_F(SerialDetectionTest, AnInterfaceThatStopsAnsweringIsDisconnectedOnceAndKept)
{
    Plug(Wire(ZData::Granite));
    Settle();
    ASSERT_EQ(hardware->GetInterfaces().size(), 1);
    auto* granite = dynamic_cast<FakeNorvaInterface*>(hardware->GetInterfaces()[0]);
    ASSERT_NE(granite, nullptr);
    FakeNorvaSensor* sensor = granite->AddChannelSensor(21130);
    granite->connected = false;
    rigs.back().granite.SetSilent(true);
    EventLog events(*hardware, log);
    TakeLog();
    MessageCapture capture;

    hardware->CheckForSerialDevices();
    Settle();
    EXPECT_TRUE(capture.GetLines().contains(QStringLiteral("Interface not responding to connection request")));
    EXPECT_EQ(granite->serialPort, nullptr);
    const QStringList first = TakeLog();
    EXPECT_EQ(first.mid(0, 4), (QStringList{"9.ConnectToHardware(none)", "9.SetSerialPort(null)",
                                            "InterfaceDisconnected 9", "SensorDisconnected 21130"}));
    EXPECT_EQ(first.count(QStringLiteral("InterfaceDisconnected 9")), 1);
    EXPECT_EQ(hardware->GetInterfaces(), QVector<Zuzer::IInterface*>{granite});
    ASSERT_FALSE(granite->GetChannels().isEmpty());
    EXPECT_EQ(granite->GetChannels()[0]->GetSensor(), sensor);

    // Without its port it is not asked again; once its device answers again
    // it takes the waiting port back.
    rigs.back().granite.SetSilent(false);
    hardware->CheckForSerialDevices();
    Settle();
    const QStringList second = TakeLog();
    EXPECT_FALSE(second.contains(QStringLiteral("InterfaceDisconnected 9")));
    EXPECT_TRUE(second.contains(QStringLiteral("InterfaceConnected 9")));
    EXPECT_NE(granite->serialPort, nullptr);
}

// A bridge pulled out while its port is probed (or before the answer is
// handled) leaves no port and no interface behind, and the late answer is
// dropped.
TEST_F(SerialDetectionTest, ABridgeUnpluggedDuringItsProbeLeavesNothingBehind)
{
    EventLog events(*hardware, log);
    TakeLog();
    UsbSerialBridgeEmulator* bridge = Plug(Wire(ZData::Granite));
    ASSERT_TRUE(hardware->UsbArrivals().IsProbingSerialPorts());
    bridge->Unplug();
    Unplug(bridge);
    Settle();
    SpinEventLoop(ScaledMs(50));
    EXPECT_TRUE(hardware->GetInterfaces().isEmpty());
    EXPECT_EQ(hardware->UsbArrivals().GetDetectionPortCount(), 0);
    EXPECT_FALSE(TakeLog().contains(QStringLiteral("InterfaceAdded 9")));
}

// The same bridge announced again while its probe runs keeps one port and is
// probed once: one interface, one detection.
TEST_F(SerialDetectionTest, RepeatedArrivalsOfABridgeProbeItOnce)
{
    MessageCapture capture;
    UsbSerialBridgeEmulator* bridge = Plug(Wire(ZData::Granite));
    hardware->OnUsbDeviceAdded(bridge);
    hardware->OnUsbDeviceAdded(bridge);
    Settle();
    EXPECT_EQ(hardware->UsbArrivals().GetDetectionPortCount(), 1);
    EXPECT_EQ(hardware->GetInterfaces().size(), 1);
    EXPECT_EQ(capture.GetLines().count(QStringLiteral("Detected Granite on serial port")), 1);
}

// A second bridge arriving while the first is probed is not forgotten: its
// turn comes once the first answer is handled.
TEST_F(SerialDetectionTest, ABridgeArrivingDuringAProbeIsProbedAfterIt)
{
    Plug(Wire(ZData::Granite));
    ASSERT_TRUE(hardware->UsbArrivals().IsProbingSerialPorts());
    Plug(Wire(ZData::Granite));
    Settle();
    const QVector<Zuzer::IInterface*> listed = hardware->GetInterfaces();
    ASSERT_EQ(listed.size(), 2);
    auto* first = dynamic_cast<FakeNorvaInterface*>(listed[0]);
    auto* second = dynamic_cast<FakeNorvaInterface*>(listed[1]);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->serialPort, nullptr);
    EXPECT_NE(second->serialPort, nullptr);
    EXPECT_NE(first->serialPort, second->serialPort);
}

// A probe that answers while a run samples does not change the interfaces
// under the run: the port is attached once the run stops.
TEST_F(SerialDetectionTest, AnAnswerDuringARunWaitsForTheRunToStop)
{
    FakeNorvaInterface* waiting = Add(ZData::Granite);
    Plug(Wire(ZData::Granite));
    ASSERT_EQ(hardware->StartSampling(false), Zuzer::ZuzerError::Ok);
    SpinEventLoop(ScaledMs(300));
    EXPECT_EQ(waiting->serialPort, nullptr);
    EXPECT_TRUE(hardware->UsbArrivals().IsProbingSerialPorts());

    ASSERT_EQ(hardware->StopSampling(true, false), Zuzer::ZuzerError::Ok);
    Settle();
    EXPECT_NE(waiting->serialPort, nullptr);
    EXPECT_EQ(hardware->GetInterfaces().size(), 1);
}

} // namespace
