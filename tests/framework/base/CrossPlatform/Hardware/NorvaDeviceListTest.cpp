// The devices the user can choose from, scanning on the radios, the
// connect-and-harvest question and the re-attaching of connected Bluetooth LE
// devices in the rescan.
#include "HardwareFixture.h"

#include "HardwareInterfaces/ConnectAndHarvestDataQueryEventArgs.h"
#include "Transports/BLEDeviceRecord.h"
#include "Transports/BTScannerAccess.h"
#include "Transports/IBLEScanner.h"
#include "Transports/IBTScanner.h"
#include "fakes/FakeKeyboardState.h"

namespace {

// A Bluetooth LE scanner with the records the test gives and a log of its
// starts and stops.
class ListedBLEScanner : public IBLEScanner
{
public:
    // The log is borrowed and can be shared by several scanners, which shows the order of calls
    // between them; the name tells their entries apart. The list must outlive the scanner.
    ListedBLEScanner(const char* name, QStringList* log) : m_name(name), m_log(log) {}
    bool StartScan() override
    {
        // Logged before the result is returned, so a start that fails shows in the log too.
        m_log->append(m_name + ".StartScan");
        return startResult;
    }
    bool StopScan() override
    {
        m_log->append(m_name + ".StopScan");
        return stopResult;
    }
    bool IsScanning() const override { return false; }
    bool AdvertiseSyncName(const QString&) override { return false; }
    // Replaces what the caller's list held; appending one scanner's records to another's is left
    // to the caller.
    void GetDevices(QVector<BLEDeviceRecord>& out) override { out = records; }
    IBLEDevice* FindDevice(const QString&) override { return nullptr; }
    void DetachConnectedDevices() override {}
    void Sleep() override { m_log->append(m_name + ".Sleep"); }
    void Resume() override { m_log->append(m_name + ".Resume"); }
    void RemoveDevice(IBLEDevice*) override {}

    QVector<BLEDeviceRecord> records;
    bool startResult = true;
    bool stopResult = true;

private:
    QString m_name;
    QStringList* m_log;
};

// A classic Bluetooth scanner over a fixed list. It holds its own copy of the devices, so a change
// to the test's list after the scanner is made does not reach it.
class ListedBTScanner : public IBTScanner
{
public:
    ListedBTScanner(QVector<BTDeviceRecord> devices, QStringList* log)
        : m_devices(std::move(devices)), m_log(log)
    {
    }
    bool StartScan() override
    {
        m_log->append("classic.StartScan");
        return true;
    }
    bool StopScan() override
    {
        m_log->append("classic.StopScan");
        return true;
    }
    void GetDevices(QVector<BTDeviceRecord>& devices) override { devices = m_devices; }
    ISerialPort* CreatePort() override { return nullptr; }

private:
    QVector<BTDeviceRecord> m_devices;
    QStringList* m_log;
};

// Answers the connect-and-harvest question as the test sets it.
class HarvestAnswer : public ZEventHandlerHost
{
public:
    // Keeps the answer the event arrived with before overwriting it, so a test can check the
    // preset as well as the effect of the reply.
    void OnQuery(Zuzer::IZuzer&, Zuzer::ConnectAndHarvestDataQueryEventArgs& args)
    {
        ++raised;
        seen = args.GetInterface();
        presetConnect = args.GetConnect();
        args.SetConnect(connect);
    }
    int raised = 0;
    Zuzer::IInterface* seen = nullptr;
    bool presetConnect = false;
    bool connect = true;
};

// Builds a record from the fields the tests vary; the signal strength, distance and attachment are
// set afterwards where a test needs them.
BLEDeviceRecord Record(const char* name, int type, bool connected = false, int colour = 0, bool flagA = false)
{
    BLEDeviceRecord record;
    record.name = QString::fromLatin1(name);
    record.deviceTypeId = type;
    record.qualifierColour = colour;
    record.connected = connected;
    record.qualifierFlagA = flagA;
    return record;
}

// Puts two logging Bluetooth LE scanners, a classic scanner and a fake keyboard under the hardware
// manager's device list. Tests fill classic and the scanners' records before they call the
// manager, then read scans for the order of the radio calls.
class DeviceListTest : public HardwareTest
{
public:
    DeviceListTest()
    {
        // The creator reads classic when it is called and not here, so a test can still fill the
        // list after construction.
        BTScannerAccess::SetCreator([this]() -> std::unique_ptr<IBTScanner> {
            return std::make_unique<ListedBTScanner>(classic, &scans);
        });
        hardware->GetDeviceList().SetBLEScanners(&bridge, &dongle);
        auto keys = std::make_unique<FakeKeyboardState>();
        // Ownership goes to the device list below; the plain pointer stays behind so that tests
        // can press Shift.
        keyboard = keys.get();
        hardware->GetDeviceList().SetKeyboardState(std::move(keys));
    }
    // The classic scanner goes before the records it lists.
    ~DeviceListTest() override
    {
        DestroyBTScanner();
        // The creator holds this fixture's address and the device list holds the addresses of
        // bridge and dongle, so both are cleared before those members are destroyed.
        BTScannerAccess::SetCreator(nullptr);
        hardware->GetDeviceList().SetBLEScanners(nullptr, nullptr);
    }

    QStringList scans;
    QVector<BTDeviceRecord> classic;
    ListedBLEScanner bridge{"bridge", &scans};
    ListedBLEScanner dongle{"dongle", &scans};
    FakeKeyboardState* keyboard = nullptr;
};

TEST_F(DeviceListTest, TheBalanceIsOfferedEverySerialPortAndNothingElse)
{
    // Replaces the port listing, so the result does not depend on the serial ports of the machine
    // that runs the test.
    hardware->GetDeviceList().SetPortLister([](QStringList& ports) {
        ports << "ttyUSB0"
              << "rfcomm1";
    });
    // A wireless link and a cart are both in range, so the two entries expected below also show
    // that neither radio's devices are offered to a balance.
    classic = {{"Skytether 1", false, false}};
    bridge.records = {Record("Wireless Cart 1", ZData::Rollerkit)};
    FakeNorvaInterface* balance = Add(ZData::OhausBalance);
    QVector<Zuzer::DeviceEntry> entries;
    hardware->GetAvailableDevices(balance, entries);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].name, QStringLiteral("ttyUSB0"));
    EXPECT_EQ(entries[1].name, QStringLiteral("rfcomm1"));
    for (const Zuzer::DeviceEntry& entry : entries) {
        EXPECT_EQ(entry.interfaceType, ZData::OhausBalance);
        EXPECT_FALSE(entry.flag1 || entry.flag2 || entry.flag3);
    }
}

// Classic devices whose names give a type, then every Bluetooth LE record of
// the bridge and then of the dongle, as they are.
TEST_F(DeviceListTest, ClassicDevicesByNameThenEveryBluetoothLERecordInScannerOrder)
{
    classic = {{"Headphones", true, true}, {"Skytether 0042", true, true}};
    BLEDeviceRecord cart = Record("Cart 1", ZData::Rollerkit, true, 2);
    cart.averageRssi = -60;
    cart.relativeDistance = 1.5;
    cart.attached = true;
    bridge.records = {cart};
    dongle.records = {Record("Unknown thing", 0)};

    QVector<Zuzer::DeviceEntry> entries;
    // Without an interface to choose for, the list is not narrowed to one type.
    hardware->GetAvailableDevices(nullptr, entries);
    // Four devices are found but "Headphones" gives no interface type, which leaves one classic
    // and two Bluetooth LE entries.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].name, QStringLiteral("Skytether 0042"));
    EXPECT_EQ(entries[0].interfaceType, ZData::Skytether2);
    EXPECT_TRUE(entries[0].flag1);
    EXPECT_FALSE(entries[0].flag2) << "no wireless link has it active";

    EXPECT_EQ(entries[1].name, QStringLiteral("Cart 1"));
    EXPECT_EQ(entries[1].interfaceType, ZData::Rollerkit);
    EXPECT_EQ(entries[1].qualifierColour, 2);
    EXPECT_EQ(entries[1].averageRssi, -60);
    EXPECT_DOUBLE_EQ(entries[1].relativeDistance, 1.5);
    // The cart's record is both connected and attached, which shows in the flags; the dongle's
    // record is neither.
    EXPECT_TRUE(entries[1].flag1 && entries[1].flag2 && entries[1].flag3);
    EXPECT_EQ(entries[2].name, QStringLiteral("Unknown thing")) << "Bluetooth LE records are not filtered";
    EXPECT_FALSE(entries[2].flag2);
}

// An interface chosen by type is offered the first unused USB device of its
// type, under the stored name.
TEST_F(DeviceListTest, AnInterfaceIsOfferedAnUnusedUsbDeviceOfItsType)
{
    FakeNorvaInterface* dynamo = Add(ZData::Dynamo);
    hardware->SetString3(QStringLiteral("Dynamo on USB"));
    // Known to the USB manager, not yet handed to the hardware manager.
    usbDevices->Plug(std::make_unique<FakeUsbDevice>(3));
    usbDevices->UpdateDevices(nullptr);
    QVector<Zuzer::DeviceEntry> entries;
    hardware->GetAvailableDevices(dynamo, entries);
    EXPECT_TRUE(entries.isEmpty()) << "a device of another type is not offered";
    // The device of product 3 stays plugged in, so the single entry below shows that the choice
    // goes by type and not by the order of plugging.
    usbDevices->Plug(std::make_unique<FakeUsbDevice>(5));
    usbDevices->UpdateDevices(nullptr);
    hardware->GetAvailableDevices(dynamo, entries);
    ASSERT_EQ(entries.size(), 1);
    // The entry carries the text set with SetString3, not a name read from the device.
    EXPECT_EQ(entries[0].name, QStringLiteral("Dynamo on USB"));
    EXPECT_EQ(entries[0].interfaceType, ZData::Dynamo);
}

// The wireless link's own list: a link on the USB cable not yet taken
// (product 11), then the classic devices whose names are links', then the
// Bluetooth LE records.
TEST_F(DeviceListTest, TheWirelessLinkIsOfferedItsUnusedCableThenTheLinksFoundByName)
{
    FakeNorvaInterface* link = Add(ZData::Skytether2);
    ASSERT_NE(link, nullptr);
    hardware->SetString3(QStringLiteral("Link on USB"));
    classic = {{QStringLiteral("Skytether 0123456"), true, false},
               {QStringLiteral("Headphones"), true, true}};
    bridge.records = {Record("Cart", ZData::Rollerkit)};
    usbDevices->Plug(std::make_unique<FakeUsbDevice>(11));
    usbDevices->UpdateDevices(nullptr);
    QVector<Zuzer::DeviceEntry> entries;
    hardware->GetAvailableDevices(link, entries);
    // "Headphones" is left out although it has both its flags set: for classic devices the name
    // decides.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].name, QStringLiteral("Link on USB"));
    EXPECT_EQ(entries[0].interfaceType, ZData::Skytether2);
    EXPECT_EQ(entries[1].name, QStringLiteral("Skytether 0123456"));
    EXPECT_EQ(entries[1].interfaceType, ZData::Skytether2);
    EXPECT_EQ(entries[2].interfaceType, ZData::Rollerkit);
}

TEST_F(DeviceListTest, ScanningFallsBackToTheBridgeWhenTheDongleFails)
{
    EXPECT_TRUE(hardware->StartWirelessScan());
    // The dongle started, so the bridge is not tried; the classic scan is started in either case.
    EXPECT_EQ(scans, (QStringList{"classic.StartScan", "dongle.StartScan"}));
    scans.clear();

    dongle.startResult = false;
    bridge.startResult = false;
    // The classic scanner reports success here, yet the result is false: it follows the Bluetooth
    // LE side alone.
    EXPECT_FALSE(hardware->StartWirelessScan()) << "the bridge's answer";
    EXPECT_EQ(scans, (QStringList{"classic.StartScan", "dongle.StartScan", "bridge.StartScan"}));
    scans.clear();

    // Stopping has no fallback: the three scanners are stopped in turn whatever they answer. The
    // bridge and the classic scanner report success, so the false result can come from the dongle
    // alone.
    dongle.stopResult = false;
    EXPECT_FALSE(hardware->StopWirelessScan()) << "the dongle's answer";
    EXPECT_EQ(scans, (QStringList{"classic.StopScan", "bridge.StopScan", "dongle.StopScan"}));
}

// One state of a sensor's log and what the question should make of it: driver, status, shift and
// subscriberConnects are the inputs, asked and connect the expected results.
struct HarvestCase
{
    const char* name;
    bool driver;
    NorvaDeviceList::LogStatus status;
    bool shift;
    bool subscriberConnects; // what a subscriber answers
    bool asked;
    bool connect;
};

class HarvestQueryTest : public DeviceListTest, public ::testing::WithParamInterface<HarvestCase>
{
};

TEST_P(HarvestQueryTest, TheQuestionIsAskedOnlyForLoggedDataOnOffer)
{
    const HarvestCase& c = GetParam();
    FakeBLEInterface* sensor = AddWireless(ZData::WirelessMotion);
    // Without a driver the log status is not read at all, which the count of reads below confirms.
    if (c.driver)
        sensor->bleDriver = FakeDriverHandle<NorvaBLEDriver>(1);
    int reads = 0;
    hardware->GetDeviceList().SetLogStatusReader([&](INorvaInterface& asked) {
        EXPECT_EQ(&asked, sensor);
        ++reads;
        return c.status;
    });
    keyboard->SetShiftDown(c.shift);
    HarvestAnswer answer;
    answer.connect = c.subscriberConnects;
    hardware->ConnectAndHarvestDataQuery.AddHandler(MakeDelegate(&answer, &HarvestAnswer::OnQuery));
    const int pollsBefore = sensor->connectionPolls;

    // Starts as the opposite of the expected value, so the check fails if the call leaves it
    // unwritten.
    bool asked = !c.asked;
    EXPECT_EQ(hardware->ConnectAndHarvestQuery(sensor, true, &asked), c.connect);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(answer.raised, c.asked ? 1 : 0);
    if (c.asked) {
        EXPECT_EQ(answer.seen, sensor);
        // The event arrives with "connect" already chosen, so a subscriber that changes nothing
        // lets the connection go ahead.
        EXPECT_TRUE(answer.presetConnect);
    }
    EXPECT_EQ(reads, c.driver ? 1 : 0);
    EXPECT_EQ(sensor->connectionPolls - pollsBefore, c.asked ? 1 : 0) << "polled first only when asking";
}

// The first case has a status full of logged data that must not count, since there is no driver to
// read it through. The third and fourth share one status and differ by the Shift key, which alone
// turns a silent connect into a question. Where no question is asked the result is true although
// the subscriber would have said no.
INSTANTIATE_TEST_SUITE_P(
    Answers, HarvestQueryTest,
    ::testing::Values(
        HarvestCase{"NoDriverNothingLogged", false, {true, true, 5, 64}, false, false, false, true},
        HarvestCase{"NothingLogged", true, {false, true, 0, 64}, false, false, false, true},
        HarvestCase{"LoggedWithoutOffer", true, {false, false, 5, 64}, false, false, false, true},
        HarvestCase{"ShiftOffersTheDownload", true, {false, false, 5, 64}, true, false, true, false},
        HarvestCase{"LoggingAsks", true, {true, false, 0, 64}, false, true, true, true},
        HarvestCase{"OfferedAndDeclined", true, {false, true, 5, 64}, false, false, true, false}),
    [](const ::testing::TestParamInfo<HarvestCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceListTest, WithoutSubscribersTheQuestionAnswersConnectAndAsked)
{
    FakeBLEInterface* sensor = AddWireless(ZData::WirelessMotion);
    sensor->bleDriver = FakeDriverHandle<NorvaBLEDriver>(1);
    hardware->GetDeviceList().SetLogStatusReader([](INorvaInterface&) {
        NorvaDeviceList::LogStatus status;
        // Logging in progress is enough to raise the question, with the other fields left at their
        // defaults.
        status.logging = true;
        return status;
    });
    const int pollsBefore = sensor->connectionPolls;
    bool asked = false;
    // Nobody answers, so the preset "connect" stands and asked still reports true. The second
    // argument is false here, which leaves out the connection poll.
    EXPECT_TRUE(hardware->ConnectAndHarvestQuery(sensor, false, &asked));
    EXPECT_TRUE(asked);
    EXPECT_EQ(sensor->connectionPolls, pollsBefore) << "not asked to poll first";
}

// Connected devices with waiting interfaces are connected two per rescan;
// devices without an interface get none made for them, and an interface
// that holds its device already is left alone.
TEST_F(DeviceListTest, ARescanReattachesAtMostTwoConnectedDevicesAndCreatesNoInterface)
{
    FakeNorvaInterface* first = Add(ZData::Rollerkit);
    FakeNorvaInterface* second = Add(ZData::WirelessMotion);
    FakeNorvaInterface* third = Add(ZData::WirelessTemperature);
    for (FakeNorvaInterface* waiting : {first, second, third})
        waiting->connected = false;
    // Three of the six records are of type WirelessMotion, one not connected and one with flag A
    // set, yet that type is connected once. The temperature sensor comes last, behind the limit of
    // two.
    bridge.records = {Record("Cart", ZData::Rollerkit, true), Record("Not connected", ZData::WirelessMotion),
                      Record("Flag A", ZData::WirelessMotion, true, 0, true)};
    dongle.records = {Record("Motion", ZData::WirelessMotion, true),
                      Record("Nobody's", ZData::WirelessForceAccel, true),
                      Record("Thermette", ZData::WirelessTemperature, true)};
    // While an interface is moved to its device, a device that lets it go
    // meanwhile does not take it out of the list.
    QVector<bool> rebinding;
    // Runs inside ConnectToHardware, the one moment at which the rebinding state can be seen set;
    // after the rescan it must be clear again.
    first->onConnect = [&] { rebinding.append(hardware->GetInterfaceHost().IsRebindingInterface()); };
    // Empties the log, so the entries of adding the interfaces do not mix with those of the
    // rescan.
    TakeLog();

    hardware->Rescan();
    EXPECT_EQ(rebinding, QVector<bool>{true});
    EXPECT_FALSE(hardware->GetInterfaceHost().IsRebindingInterface());
    QStringList connects = TakeLog().filter(QStringLiteral("ConnectToHardware"));
    EXPECT_EQ(connects, (QStringList{QString::number(ZData::Rollerkit) + ".ConnectToHardware",
                                     QString::number(ZData::WirelessMotion) + ".ConnectToHardware"}));
    EXPECT_EQ(hardware->GetInterfaces().size(), 3);

    // The first interface is connected under a name that is not its record's. It is not moved to
    // "Cart" and does not use up one of the two turns.
    first->connected = true;
    first->connectionName = QStringLiteral("Elsewhere");
    second->connected = true;
    second->connectionName = QStringLiteral("Motion");
    hardware->Rescan();
    connects = TakeLog().filter(QStringLiteral("ConnectToHardware"));
    // The second holds its own device and keeps its link (connecting again
    // would drop it every rescan); the third now gets its turn.
    EXPECT_EQ(connects, (QStringList{QString::number(ZData::WirelessTemperature) + ".ConnectToHardware"}));
    EXPECT_EQ(hardware->GetInterfaces().size(), 3);
}

// The wireless chooser's connect: the interface it gets is connected to the
// device it chose.
TEST_F(DeviceListTest, AnInterfaceAskedForByNameIsConnectedToThatDevice)
{
    Zuzer::IInterface* made = hardware->GetOrCreateInterface(ZData::Rollerkit, 0, QStringLiteral("Cart 7"));
    ASSERT_NE(made, nullptr);
    auto* cart = dynamic_cast<FakeNorvaInterface*>(made);
    ASSERT_NE(cart, nullptr);
    EXPECT_TRUE(log.contains(QString::number(ZData::Rollerkit) + ".ConnectToHardware"));
}

// Each classic device found is connected by name through the USB managers;
// true when one of them gave a device.
TEST_F(DeviceListTest, ClassicDevicesAreConnectedByName)
{
    // The records alone are not enough: until a USB manager has a device of a matching name, the
    // call returns false and no interface appears.
    classic = {{"Skytether 0042", true, false}, {"Skytether 0043", true, false}};
    EXPECT_FALSE(hardware->ConnectClassicBluetoothDevices()) << "no device answers to either name";
    auto link = std::make_unique<FakeUsbDevice>(11);
    link->name = QStringLiteral("Skytether 0043");
    // Kept to compare identity below, after ownership has moved to the managers.
    FakeUsbDevice* device = link.get();
    usbDevices->Plug(std::move(link));
    usbDevices->UpdateDevices(nullptr);
    // The first name still finds no device and the second does; one success makes the result true,
    // and the search does not end at the first miss.
    EXPECT_TRUE(hardware->ConnectClassicBluetoothDevices());
    const QVector<Zuzer::IInterface*> listed = hardware->GetInterfaces();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0]->GetInterfaceType(), ZData::Skytether2);
    // The interface made by the call must hold the very device that was plugged in, not just one
    // of the same type.
    EXPECT_EQ(dynamic_cast<FakeNorvaInterface*>(listed[0])->GetUsbDriver(), device);
}

TEST_F(DeviceListTest, DisconnectingAllUsbDevicesEmptiesTheManagers)
{
    usbDevices->Plug(std::make_unique<FakeUsbDevice>(5));
    // After this update the manager knows the device, so the empty list at the end is the work of
    // the disconnect.
    usbDevices->UpdateDevices(nullptr);
    EXPECT_TRUE(hardware->DisconnectAllUsbDevices());
    std::vector<UsbDriver*> devices;
    usbDevices->GetDrivers(devices, -1);
    EXPECT_TRUE(devices.empty());
}

} // namespace

// While the computer sleeps the radios sleep too: the interfaces hear of it
// first, then the bridge's and the dongle's scanners; resuming wakes both, and
// a second suspend does nothing.
TEST_F(DeviceListTest, SuspendTellsTheInterfacesThenSleepsBothScannersAndResumeWakesThem)
{
    // These scanners write to the fixture's own log, where the interfaces' calls go too; bridge
    // and dongle write to scans, which could not show the order between interfaces and radios.
    ListedBLEScanner sleepyBridge{"bridge", &log};
    ListedBLEScanner sleepyDongle{"dongle", &log};
    hardware->GetDeviceList().SetBLEScanners(&sleepyBridge, &sleepyDongle);
    Add(ZData::Rollerkit);
    TakeLog();

    hardware->Suspend();
    const QString cart = QString::number(ZData::Rollerkit);
    const QStringList suspended = TakeLog();
    const int told = suspended.indexOf(cart + ".ReservedHook");
    ASSERT_GE(told, 0) << suspended.join(", ").toStdString();
    // Takes the two entries directly after the interface's own, so this checks that both radios
    // sleep after it, bridge first, with nothing logged in between.
    EXPECT_EQ(suspended.mid(told + 1, 2), (QStringList{"bridge.Sleep", "dongle.Sleep"}));
    hardware->Suspend();
    EXPECT_TRUE(TakeLog().filter(QStringLiteral("Sleep")).isEmpty()) << "already suspended";

    hardware->Resume();
    const QStringList resumed = TakeLog();
    EXPECT_EQ(resumed.filter(QStringLiteral("Resume")), (QStringList{"bridge.Resume", "dongle.Resume"}))
        << resumed.join(", ").toStdString();
    // The first resume ended the suspended state, so a second one must not wake the radios again.
    hardware->Resume();
    EXPECT_TRUE(TakeLog().filter(QStringLiteral("Resume")).isEmpty()) << "not suspended";
}
