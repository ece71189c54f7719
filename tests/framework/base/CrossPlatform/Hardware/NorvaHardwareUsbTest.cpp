// USB devices arriving at and leaving the hardware manager through its USB
// managers: what each device becomes, which interface takes it, what the
// rejection rules and the wireless-sensor check refuse, and what unplugging
// takes with it.
#include "HardwareFixture.h"

#include "emulators/WirelessSensorEmulator.h"
#include "emulators/WirelessSensorUsbEmulator.h"
#include "fakes/FakeFirmwareRegistry.h"
#include "fakes/FakeSerialBridge.h"
#include "support/MessageCapture.h"

namespace {

struct ArrivalCase
{
    const char* name;
    int vendorId; // 0: the maker's
    int productId;
    int type; // 0: no interface
};

class ArrivalTest : public HardwareTest, public ::testing::WithParamInterface<ArrivalCase>
{
};

// What the maker's product ids, the spectrometer vendor and other vendors
// become.
TEST_P(ArrivalTest, ADeviceBecomesTheInterfaceOfItsProductId)
{
    const ArrivalCase& c = GetParam();
    const int vendor = c.vendorId ? c.vendorId : UsbTransportConfig::GetMakerVendorId();
    FakeUsbDevice* device = Plug(std::make_unique<FakeUsbDevice>(c.productId, vendor));

    const QVector<Zuzer::IInterface*> listed = hardware->GetInterfaces();
    if (c.type == 0) {
        EXPECT_TRUE(listed.isEmpty());
        EXPECT_EQ(hardware->Roster().GetHardwareType(), 0);
        return;
    }
    ASSERT_EQ(listed.size(), 1);
    auto* created = dynamic_cast<FakeNorvaInterface*>(listed[0]);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetInterfaceType(), c.type);
    EXPECT_EQ(created->GetUsbDriver(), device);
    EXPECT_EQ(created->stopCount, 1) << "a new interface is told to stop sampling";
    // Only the manager sets the model flags, by type.
    EXPECT_EQ(created->loggerModel, c.type == ZData::Pelica);
    EXPECT_EQ(created->graniteOrQuartzModel,
              c.type == ZData::Granite || c.type == ZData::Quartz || c.type == ZData::Shale);
    EXPECT_EQ(created->linkModel, c.type == ZData::Tendril || c.type == ZData::Dynamo);
    if (c.type != ZData::DigitalFunctionGenerator) {
        EXPECT_EQ(hardware->Roster().GetHardwareType(), c.type);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ProductIds, ArrivalTest,
    ::testing::Values(ArrivalCase{"Tendril", 0, 2, 3}, ArrivalCase{"Roamer", 0, 3, 5},
                      ArrivalCase{"Dynamo", 0, 5, 4}, ArrivalCase{"Pelica", 0, 6, 6},
                      ArrivalCase{"FlintVesk", 0, 8, 8}, ArrivalCase{"FlintLink", 0, 9, 7},
                      ArrivalCase{"Generator", 0, 10, 11}, ArrivalCase{"Skytether2", 0, 11, 17},
                      ArrivalCase{"Quartz", 0, 12, 13}, ArrivalCase{"FlintLinkAir", 0, 13, 16},
                      ArrivalCase{"Shale", 0, 14, 22}, ArrivalCase{"FlintVantage", 0, 15, 25},
                      ArrivalCase{"Spectrometer", 0, 32, 20}, ArrivalCase{"Polarimeter", 0, 33, 21},
                      ArrivalCase{"Granite", 0, 257, 9}, ArrivalCase{"WirelessCart", 0, 1029, 1029},
                      ArrivalCase{"LastWireless", 0, 1279, 1279},
                      // 128 maps to the force and acceleration type, which has no interface class.
                      ArrivalCase{"ForceAccelHasNoClass", 0, 128, 0}, ArrivalCase{"UnknownProduct", 0, 4, 0},
                      ArrivalCase{"BeyondTheWireless", 0, 1280, 0},
                      ArrivalCase{"OceanOptics", UsbTransportConfig::kSpectrometerVendorId, 0x1002, 12},
                      ArrivalCase{"OtherVendor", 0x1234, 2, 0}),
    [](const ::testing::TestParamInfo<ArrivalCase>& info) { return std::string(info.param.name); });

// With a Granite as the current hardware, a Trellis-family device is refused
// with the debug line; created by type it is accepted.
TEST_F(HardwareTest, ARefusedDeviceIsLoggedAndGetsNoInterfaceWhileForcedCreationAccepts)
{
    Add(ZData::Granite);
    MessageCapture capture;
    Plug(std::make_unique<FakeUsbDevice>(5));
    EXPECT_TRUE(capture.GetLines().contains(
        QStringLiteral("Reject interface - current hardware type: 9 interface being deleted: 0")))
        << capture.GetLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(hardware->GetInterfaces().size(), 1);
    EXPECT_EQ(interfacesDestroyed, 1) << "the refused interface is deleted at once";

    EXPECT_NE(hardware->AddInterfaceOfType(ZData::Dynamo, 0), nullptr);
    EXPECT_EQ(hardware->Roster().GetHardwareType(), ZData::Dynamo);
}

// A wireless sensor plugged in while it is connected over Bluetooth is
// refused, unless the firmware registry is about to upgrade it.
TEST_F(HardwareTest, AWirelessSensorConnectedOverBluetoothIsRefusedUnlessItIsBeingUpgraded)
{
    FakeFirmwareRegistry firmware;
    QList<UsbDriver*> checked;
    hardware->UsbArrivals().SetBluetoothConnectionCheck([&checked](UsbDriver* driver) {
        checked.append(driver);
        return true;
    });
    MessageCapture capture;
    FakeUsbDevice* connected = Plug(std::make_unique<FakeUsbDevice>(1029));
    EXPECT_EQ(checked, QList<UsbDriver*>{connected});
    EXPECT_TRUE(capture.GetLines().contains(
        QStringLiteral("USB connection rejected due to possibly already being connected via BLE")));
    EXPECT_TRUE(hardware->GetInterfaces().isEmpty());

    auto upgrading = std::make_unique<FakeUsbDevice>(1042);
    firmware.pending.append(upgrading.get());
    FakeUsbDevice* plugged = Plug(std::move(upgrading));
    EXPECT_EQ(checked.size(), 1) << "a device under upgrade is not asked";
    ASSERT_EQ(hardware->GetInterfaces().size(), 1);
    EXPECT_EQ(hardware->GetInterfaces()[0]->GetUsbDriver(), plugged);
}

// Without a check of its own the manager asks the sensor through its cable
// for its link information: one that says it is connected over Bluetooth is
// refused, one that does not (or cannot say) becomes an interface.
TEST_F(HardwareTest, TheBuiltInCheckAsksTheSensorThroughItsCable)
{
    struct Case
    {
        const char* name;
        QByteArray linkInfo;
        int error;
        bool refused;
    };
    const Case cases[] = {
        {"connected", QByteArray::fromHex("01563412"), 0, true},
        {"not connected", QByteArray::fromHex("00563412"), 0, false},
        {"link info refused", QByteArray::fromHex("01563412"), 4, false},
    };
    for (const Case& c : cases) {
        auto device = std::make_unique<WirelessSensorUsbEmulator>(ZData::WirelessMotion);
        device->Sensor().SetReply(39, {c.error, c.linkInfo});
        WirelessSensorUsbEmulator* usb = device.get();
        MessageCapture capture;
        Plug(std::move(device));
        EXPECT_EQ(capture.GetLines().contains(QStringLiteral(
                      "USB connection rejected due to possibly already being connected via BLE")),
                  c.refused)
            << c.name;
        EXPECT_EQ(hardware->GetInterfaces().isEmpty(), c.refused) << c.name;
        // Asked twice, and the tunnel closed again after the question.
        int asked = 0;
        for (const QByteArray& packet : usb->GetOutPackets())
            asked += packet == QByteArray::fromHex("000227") ? 1 : 0;
        EXPECT_EQ(asked, 2) << c.name;
        const auto requests = usb->GetVendorRequests();
        ASSERT_GE(requests.size(), 3) << c.name;
        EXPECT_EQ(requests[0].index, 0x3500) << c.name;
        EXPECT_EQ(requests[1].value, 1) << c.name;
        EXPECT_EQ(requests[2].index, 0x3300) << c.name;
        hardware->RemoveAllInterfaces();
        Unplug(usb);
    }
}

// A device goes first to the interface establishing its connection, then to
// the first listed interface of its type still without a device (for a
// wireless sensor, also without its wireless driver); only then is an
// interface made.
TEST_F(HardwareTest, AListedInterfaceWaitingForItsDeviceTakesItBeforeOneIsMade)
{
    FakeNorvaInterface* first = Add(ZData::Dynamo);
    FakeNorvaInterface* connecting = Add(ZData::Dynamo);
    hardware->Roster().SetConnectingInterface(connecting);
    FakeUsbDevice* a = Plug(std::make_unique<FakeUsbDevice>(5));
    EXPECT_EQ(connecting->usbDriver, a);
    hardware->Roster().SetConnectingInterface(nullptr);
    FakeUsbDevice* b = Plug(std::make_unique<FakeUsbDevice>(5));
    EXPECT_EQ(first->usbDriver, b);
    Plug(std::make_unique<FakeUsbDevice>(5));
    EXPECT_EQ(hardware->GetInterfaces().size(), 3);

    FakeBLEInterface* overBluetooth = AddWireless(ZData::WirelessMotion);
    overBluetooth->bleDriver = FakeDriverHandle<NorvaBLEDriver>(1);
    FakeUsbDevice* wireless = Plug(std::make_unique<FakeUsbDevice>(ZData::WirelessMotion));
    EXPECT_EQ(overBluetooth->usbDriver, nullptr);
    EXPECT_EQ(hardware->GetInterfaces().size(), 5);
    EXPECT_EQ(hardware->GetInterfaces().last()->GetUsbDriver(), wireless);
}

// Attaching to a waiting interface registers the device with the firmware
// registry (not while a wireless sensor holds logged data), stops the
// interface, refreshes the digital events and, once the connection is
// agreed, announces the interface and its channels.
TEST_F(HardwareTest, AnAttachedDeviceIsRegisteredAndItsInterfaceAndChannelsAnnounced)
{
    FakeFirmwareRegistry firmware;
    FakeNorvaInterface* waiting = Add(ZData::Dynamo);
    waiting->AddChannelSensor(21130);
    waiting->AddOutputChannel(5);
    waiting->AddChannel(30, 3);
    FakeBLEInterface* logging = AddWireless(ZData::WirelessMotion);
    logging->holdingLoggedData = true;
    EventLog events(*hardware, log);
    TakeLog();

    FakeUsbDevice* device = Plug(std::make_unique<FakeUsbDevice>(5));
    EXPECT_EQ(firmware.added, QList<UsbDriver*>{device});
    ASSERT_NE(digitalEvents, nullptr);
    EXPECT_EQ(digitalEvents->availabilityUpdates, 1);
    // The empty channel is not announced.
    EXPECT_EQ(TakeLog(), (QStringList{"4.SetDriver", "4.StopSampling", "InterfaceConnected 4",
                                      "SensorConnected 21130", "ChannelConnected 1", "ChannelConnected 2"}));

    // A waiting wireless sensor without its wireless driver has nothing
    // logged to lose; its channels are its own to announce.
    logging->AddChannelSensor(21130);
    FakeUsbDevice* wireless = Plug(std::make_unique<FakeUsbDevice>(ZData::WirelessMotion));
    EXPECT_EQ(logging->usbDriver, wireless);
    EXPECT_TRUE(firmware.added.contains(wireless));
    EXPECT_EQ(TakeLog(), (QStringList{"1042.SetDriver", "1042.StopSampling", "InterfaceConnected 1042"}));
}

// A wireless sensor that logs, or keeps what it logged, is kept away from
// the firmware registry: an upgrade would lose the records.
TEST_F(HardwareTest, AWirelessSensorThatHoldsLoggedDataIsNotRegisteredForUpgrades)
{
    FakeFirmwareRegistry firmware;
    FakeBLEInterface* logging = AddWireless(ZData::WirelessMotion);
    logging->bleDriver = FakeDriverHandle<NorvaBLEDriver>(2);
    logging->holdingLoggedData = true;
    logging->keptWhileDisconnected = true;
    hardware->Roster().SetConnectingInterface(logging);
    FakeUsbDevice* device = Plug(std::make_unique<FakeUsbDevice>(ZData::WirelessMotion));
    hardware->Roster().SetConnectingInterface(nullptr);
    EXPECT_EQ(logging->usbDriver, device);
    EXPECT_TRUE(firmware.added.isEmpty());

    logging->holdingLoggedData = false;
    Unplug(device);
    hardware->Roster().SetConnectingInterface(logging);
    FakeUsbDevice* again = Plug(std::make_unique<FakeUsbDevice>(ZData::WirelessMotion));
    EXPECT_EQ(firmware.added, QList<UsbDriver*>{again});
}

// A device already reached through the wireless link is not made a second
// interface when it is also plugged in by cable.
TEST_F(HardwareTest, ADeviceReachedThroughTheWirelessLinkIsNotTakenAgainByCable)
{
    FakeNorvaInterface* linked = Add(ZData::Skytether2);
    FakeUsbDevice overLink(11, UsbTransportConfig::GetMakerVendorId(), UsbTransportWirelessLink);
    linked->usbDriver = &overLink;
    Plug(std::make_unique<FakeUsbDevice>(11));
    EXPECT_EQ(hardware->GetInterfaces().size(), 1);
}

// The connection question decides what happens to a new interface: without
// an answer it is announced, agreed it is announced with its channels.
TEST_F(HardwareTest, ANewInterfaceIsAnnouncedConnectedOnlyWhenSomeoneListens)
{
    Plug(std::make_unique<FakeUsbDevice>(5));
    EXPECT_EQ(TakeLog(), (QStringList{"4.SetDriver", "4.StopSampling"}));

    EventLog events(*hardware, log);
    Plug(std::make_unique<FakeUsbDevice>(2));
    EXPECT_EQ(TakeLog(),
              (QStringList{"3.SetDriver", "3.StopSampling", "InterfaceAdded 3", "InterfaceConnected 3"}));
}

struct UnplugCase
{
    const char* name;
    int productId;
    bool keptWhileDisconnected;
    bool wireless;
    QStringList events;
};

class UnplugTest : public HardwareTest, public ::testing::WithParamInterface<UnplugCase>
{
};

// Unplugging follows the interface's keep test: a kept interface stays
// listed and disconnected; any other goes with its channel sensors, each
// deleted once even when it spans two channels. Wireless sensors report
// their own connection.
TEST_P(UnplugTest, TheInterfaceStaysOrGoesWithItsSensors)
{
    const UnplugCase& c = GetParam();
    FakeFirmwareRegistry firmware;
    FakeUsbDevice* device = Plug(std::make_unique<FakeUsbDevice>(c.productId));
    ASSERT_EQ(hardware->GetInterfaces().size(), 1);
    auto* plugged = dynamic_cast<FakeNorvaInterface*>(hardware->GetInterfaces()[0]);
    plugged->keptWhileDisconnected = c.keptWhileDisconnected;
    if (c.wireless)
        plugged->bleDriver = FakeDriverHandle<NorvaBLEDriver>(3);
    int destroyed = 0;
    FakeNorvaSensor* twoChannels = plugged->AddChannelSensor(1130, 0.05, &destroyed);
    plugged->PutOnNewChannel(twoChannels);
    plugged->AddChannelSensor(21130, 0.05, &destroyed);
    EventLog events(*hardware, log);
    TakeLog();

    Unplug(device);
    EXPECT_EQ(TakeLog(), c.events);
    EXPECT_EQ(firmware.removed, QList<UsbDriver*>{device});
    if (c.keptWhileDisconnected) {
        EXPECT_EQ(hardware->GetInterfaces().size(), 1);
        EXPECT_EQ(plugged->usbDriver, nullptr);
        EXPECT_EQ(destroyed, 0);
    } else {
        EXPECT_TRUE(hardware->GetInterfaces().isEmpty());
        EXPECT_EQ(interfacesDestroyed, 1);
        EXPECT_EQ(destroyed, 2);
    }
    NorvaHardware::DestroyInstance();
    EXPECT_EQ(destroyed, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnplugTest,
    ::testing::Values(
        UnplugCase{"KeptStaysDisconnected",
                   257,
                   true,
                   false,
                   {"9.SetSerialPort(null)", "9.SetDriver(null)", "InterfaceDisconnected 9",
                    "SensorDisconnected 1130", "ChannelDisconnected 1", "SensorDisconnected 1130",
                    "ChannelDisconnected 2", "SensorDisconnected 21130", "ChannelDisconnected 3"}},
        UnplugCase{"OthersGoWithTheirSensors",
                   5,
                   false,
                   false,
                   {"4.SetSerialPort(null)", "4.SetDriver(null)", "InterfaceDisconnected 4",
                    "SensorDisconnected 1130", "ChannelDisconnected 1", "SensorDisconnected 1130",
                    "ChannelDisconnected 2", "SensorDisconnected 21130", "ChannelDisconnected 3",
                    "SensorRemoved 1130", "SensorRemoved 21130", "InterfaceRemoved 4"}},
        UnplugCase{"AWirelessSensorReportsItsOwnConnection",
                   1042,
                   false,
                   true,
                   {"1042.SetSerialPort(null)", "1042.SetDriver(null)", "SensorDisconnected 1130",
                    "ChannelDisconnected 1", "SensorDisconnected 1130", "ChannelDisconnected 2",
                    "SensorDisconnected 21130", "ChannelDisconnected 3", "SensorRemoved 1130",
                    "SensorRemoved 21130"}}),
    [](const ::testing::TestParamInfo<UnplugCase>& info) { return std::string(info.param.name); });

// A device that goes while a run samples is noticed by the first rescan
// after the run; one that comes and goes between two rescans is never seen.
TEST_F(HardwareTest, UnpluggingDuringARunIsHandledAfterItAndABriefDeviceIsNeverSeen)
{
    FakeUsbDevice* device = Plug(std::make_unique<FakeUsbDevice>(5));
    auto* plugged = dynamic_cast<FakeNorvaInterface*>(hardware->GetInterfaces()[0]);
    ASSERT_EQ(hardware->StartSampling(false), Zuzer::ZuzerError::Ok);
    Unplug(device);
    EXPECT_EQ(plugged->usbDriver, device) << "no rescan while sampling";
    hardware->StopSampling(false, false);
    hardware->Rescan();
    EXPECT_TRUE(hardware->GetInterfaces().isEmpty());

    auto brief = std::make_unique<FakeUsbDevice>(5);
    usbDevices->Unplug(usbDevices->Plug(std::move(brief)));
    hardware->Rescan();
    EXPECT_TRUE(hardware->GetInterfaces().isEmpty());
    EXPECT_TRUE(log.filter(QStringLiteral("SetDriver")).size() == 2);
}

// A handler that lets the device go while the interface is being added, or
// while it is being announced, leaves nothing dangling.
TEST_F(HardwareTest, ADeviceLetGoWhileItsInterfaceIsAnnouncedLeavesNothingDangling)
{
    struct Disconnector : ZEventHandlerHost
    {
        UsbDriverMgrSet* usb = nullptr;
        UsbDriver* device = nullptr;
        void Go(Zuzer::IZuzer& hardware, Zuzer::InterfaceEventArgs&)
        {
            usb->DisconnectDevice(&static_cast<NorvaHardware&>(hardware), device);
        }
    };
    for (const bool onAdded : {true, false}) {
        SCOPED_TRACE(onAdded ? "InterfaceAdded" : "InterfaceConnected");
        Disconnector disconnector;
        disconnector.usb = &usbSet;
        (onAdded ? hardware->InterfaceAdded : hardware->InterfaceConnected)
            .AddHandler(MakeDelegate(&disconnector, &Disconnector::Go));
        hardware->InterfaceConnected.AddHandler(MakeDelegate(&disconnector, &Disconnector::Go));
        auto device = std::make_unique<FakeUsbDevice>(5);
        disconnector.device = device.get();
        usbDevices->Plug(std::move(device));
        hardware->Rescan();
        EXPECT_TRUE(hardware->GetInterfaces().isEmpty());
        EXPECT_EQ(interfacesDestroyed, int(made.size()));
    }
}

// The bridge of the older serial interfaces becomes a detection port on the
// device; when the device goes, the port goes with the interface that used it.
TEST_F(HardwareTest, ASerialBridgeBecomesADetectionPortThatGoesWithItsDevice)
{
    int portsDestroyed = 0;
    FakeUsbDevice* withoutPort = Plug(std::make_unique<FakeUsbDevice>(256));
    EXPECT_EQ(hardware->UsbArrivals().GetDetectionPortCount(), 0) << "no port without its maker";
    EXPECT_TRUE(hardware->GetInterfaces().isEmpty());
    Unplug(withoutPort);

    FakeSerialBridge* made = nullptr;
    hardware->UsbArrivals().SetSerialBridgeCreator([&]() -> std::unique_ptr<IUSBToSerialDriver> {
        auto port = std::make_unique<FakeSerialBridge>(&portsDestroyed);
        made = port.get();
        return port;
    });
    FakeUsbDevice* bridge = Plug(std::make_unique<FakeUsbDevice>(256));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetUsbDriver(), bridge);
    EXPECT_EQ(hardware->UsbArrivals().GetDetectionPortCount(), 1);
    EXPECT_TRUE(hardware->GetInterfaces().isEmpty());

    FakeNorvaInterface* basalt = Add(ZData::Basalt);
    basalt->SetSerialPort(made);
    Unplug(bridge);
    EXPECT_EQ(portsDestroyed, 1);
    EXPECT_EQ(hardware->UsbArrivals().GetDetectionPortCount(), 0);
    EXPECT_TRUE(hardware->GetInterfaces().isEmpty()) << "the Basalt went with the port it used";
    EXPECT_TRUE(log.contains(QStringLiteral("10.SetSerialPort(null)")));
}

// Closing the detection ports stops them and lets their devices go; the
// interface that used a port loses it before the port is deleted.
TEST_F(HardwareTest, ClosedDetectionPortsAreStoppedAndLeaveNoInterfaceHoldingThem)
{
    int destroyed = 0;
    int stopped = 0;
    FakeSerialBridge* made = nullptr;
    hardware->UsbArrivals().SetSerialBridgeCreator([&]() -> std::unique_ptr<IUSBToSerialDriver> {
        auto port = std::make_unique<FakeSerialBridge>(&destroyed, &stopped);
        made = port.get();
        return port;
    });
    Plug(std::make_unique<FakeUsbDevice>(256));
    FakeNorvaInterface* basalt = Add(ZData::Basalt);
    basalt->keptWhileDisconnected = true;
    basalt->SetSerialPort(made);
    EventLog events(*hardware, log);
    TakeLog();
    hardware->UsbArrivals().CloseDetectionPorts();
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(basalt->serialPort, nullptr);
    EXPECT_EQ(TakeLog(),
              (QStringList{"10.SetSerialPort(null)", "10.SetDriver(null)", "InterfaceDisconnected 10"}));
    EXPECT_EQ(hardware->UsbArrivals().GetDetectionPortCount(), 0);
    std::vector<UsbDriver*> devices;
    usbDevices->GetDrivers(devices, -1);
    EXPECT_TRUE(devices.empty());
}

TEST_F(HardwareTest, UnusedDevicesAreThoseNoInterfaceHolds)
{
    FakeUsbDevice* held = Plug(std::make_unique<FakeUsbDevice>(5));
    hardware->UsbArrivals().SetSerialBridgeCreator([] { return std::make_unique<FakeSerialBridge>(); });
    FakeUsbDevice* bridge = Plug(std::make_unique<FakeUsbDevice>(256));
    FakeUsbDevice* other = Plug(std::make_unique<FakeUsbDevice>(77));
    QVector<UsbDriver*> unused{held};
    hardware->UsbArrivals().GetUnusedUsbDrivers(unused);
    EXPECT_EQ(unused, (QVector<UsbDriver*>{held, bridge, other})) << "appended after what the caller had";
}

} // namespace
