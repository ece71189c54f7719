// The upkeep of the hardware manager's interface list: labels and cart
// qualifiers, cart colours, idle interfaces, free USB devices and the removal
// of every interface.
#include "HardwareFixture.h"

#include "fakes/FakeSerialBridge.h"
#include "fakes/ScopedDatasheetSet.h"

namespace {

struct Joined
{
    int type;
    int subtype;
};

struct LabelCase
{
    const char* name;
    std::vector<Joined> interfaces;
    QStringList labels;
};

class LabelTest : public HardwareTest, public ::testing::WithParamInterface<LabelCase>
{
protected:
    // The qualifier texts of the test's string table.
    ScopedDatasheetSet datasheets{QStringLiteral(KINETRA_FIXTURES_DIR "/HardwareManager")};
};

// A lone interface needs no label; several plain ones get A, B, ... and AA;
// the carts get their qualifier texts, numbered when there are several of a
// colour; the adapters, generators, spectrometers and the computer's sensors
// take none and count for nothing.
TEST_P(LabelTest, InterfacesAreLabelledInListOrder)
{
    const LabelCase& c = GetParam();
    QStringList labels;
    std::vector<FakeNorvaInterface*> joined;
    for (const Joined& j : c.interfaces)
        joined.push_back(dynamic_cast<FakeNorvaInterface*>(hardware->AddInterfaceOfType(j.type, j.subtype)));
    for (FakeNorvaInterface* hardwareInterface : joined)
        labels.append(hardwareInterface->displayName);
    EXPECT_EQ(labels, c.labels);
}

std::vector<Joined> Plain(int count)
{
    return std::vector<Joined>(size_t(count), Joined{ZData::Dynamo, 0});
}

QStringList Letters(int count)
{
    QStringList letters;
    for (int i = 0; i < count; ++i)
        letters.append(i < 26 ? QString(QChar('A' + i)) : QStringLiteral("A") + QChar('A' + i % 26));
    return letters;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelTest,
    ::testing::Values(
        LabelCase{"OnePlainNeedsNone", Plain(1), {""}}, LabelCase{"TwoPlain", Plain(2), {"A", "B"}},
        LabelCase{"TwentySevenPlainReachAA", Plain(27), Letters(27)},
        LabelCase{"ACartAndAPlainOne", {{1029, 1}, {3, 0}}, {"Red", "A"}},
        LabelCase{"TwoRedCartsAreNumbered", {{1029, 1}, {1029, 1}}, {"Red 1", "Red 2"}},
        LabelCase{"EachColourOnItsOwn", {{1029, 2}, {1029, 1}, {1029, 2}}, {"Blue 1", "Red", "Blue 2"}},
        LabelCase{"UnlabelledKindsCountForNothing",
                  {{11, 0}, {12, 0}, {23, 0}, {3, 0}, {1, 0}},
                  {"", "", "", "", ""}}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

// Only an interface whose label changed tells that its sensors changed.
TEST_F(HardwareTest, OnlyARelabelledInterfaceAnnouncesItsSensorsChanged)
{
    EventCounter counter;
    hardware->SensorListChanged.AddHandler(MakeDelegate(&counter, &EventCounter::OnSensor));
    FakeNorvaInterface* first = Add(ZData::Dynamo);
    FakeNorvaSensor* sensor = first->AddChannelSensor(21130);
    Add(ZData::Dynamo);
    EXPECT_EQ(counter.sensors, std::vector<Zuzer::ISensor*>{sensor}) << "from \"\" to A";
    Add(ZData::Dynamo);
    EXPECT_EQ(counter.sensors.size(), 1u) << "A stays A";
}

struct ColourCase
{
    const char* name;
    std::vector<int> carts; // subtypes, in the order they join
    std::vector<int> colours;
};

class ColourTest : public HardwareTest, public ::testing::WithParamInterface<ColourCase>
{
};

// A cart joining the other colour's lone cart colours both; a cart joining
// more carts of its own colour colours only itself; a single colour gets
// none. Each cart's colour is cleared before the next one joins, so that
// only the colours given at that join remain.
TEST_P(ColourTest, CartsAreColouredWhenBothColoursAreThere)
{
    std::vector<FakeNorvaInterface*> carts;
    for (const int subtype : GetParam().carts) {
        for (FakeNorvaInterface* cart : carts)
            cart->preferredColor = 0;
        carts.push_back(Add(ZData::Rollerkit, subtype));
    }
    std::vector<int> colours;
    for (FakeNorvaInterface* cart : carts)
        colours.push_back(cart->preferredColor);
    EXPECT_EQ(colours, GetParam().colours);
}

constexpr int kRed = int(0xFFFF0000u);
constexpr int kBlue = int(0xFF0000FFu);

INSTANTIATE_TEST_SUITE_P(Cases, ColourTest,
                         ::testing::Values(ColourCase{"RedJoinsABlue", {2, 1}, {kBlue, kRed}},
                                           ColourCase{"BlueJoinsARed", {1, 2}, {kRed, kBlue}},
                                           ColourCase{"ASecondRedLeavesTheBlue", {2, 1, 1}, {0, 0, kRed}},
                                           ColourCase{"OnlyRed", {1, 1}, {0, 0}},
                                           ColourCase{"AnUnknownSubtypeIsNoColour", {1, 0}, {0, 0}}),
                         [](const ::testing::TestParamInfo<ColourCase>& info) {
                             return std::string(info.param.name);
                         });

// One pass removes every interface that is neither connected nor configured
// by the user, neighbours included; the digital adapter stays.
TEST_F(HardwareTest, IdleInterfacesAreRemovedInOnePass)
{
    FakeNorvaInterface* connected = Add(ZData::Dynamo);
    FakeNorvaInterface* idle1 = Add(ZData::Dynamo);
    FakeNorvaInterface* idle2 = Add(ZData::Tendril);
    FakeNorvaInterface* configured = Add(ZData::Quartz);
    hardware->Roster().GetDigitalAdapterInterface(true);
    for (FakeNorvaInterface* hardwareInterface : made)
        hardwareInterface->connected = false;
    connected->connected = true;
    configured->keptWhileDisconnected = true;
    EventLog events(*hardware, log);
    TakeLog();

    hardware->Roster().RemoveIdleInterfaces();
    EXPECT_EQ(TakeLog(), (QStringList{"InterfaceRemoved 4", "InterfaceRemoved 3"}));
    EXPECT_EQ(interfacesDestroyed, 2);
    EXPECT_EQ(hardware->GetInterfaces().size(), 3);
    EXPECT_EQ(connected->displayName, QStringLiteral("A")) << "relabelled without the removed";
    EXPECT_EQ(configured->displayName, QStringLiteral("B"));
    (void)idle1;
    (void)idle2;
}

// A device of the interface's model that no interface holds is let go, so
// that the USB layer offers it again; the product id of each type follows the
// table of arrivals.
TEST_F(HardwareTest, AFreeDeviceOfTheModelIsLetGo)
{
    struct Refuser : ZEventHandlerHost
    {
        void Refuse(Zuzer::IZuzer&, Zuzer::InterfaceSupportQueryEventArgs& args) { args.SetSupported(false); }
    } refuser;
    // Nothing takes the devices: they stay free.
    hardware->InterfaceSupportQuery.AddHandler(MakeDelegate(&refuser, &Refuser::Refuse));
    const struct
    {
        int type;
        int productId; // 0: none
    } cases[] = {{3, 2},       {4, 5},       {5, 3},   {6, 6},    {7, 9},   {8, 8},   {9, 257}, {11, 10},
                 {13, 12},     {16, 13},     {17, 11}, {19, 128}, {20, 32}, {21, 33}, {22, 14}, {25, 15},
                 {1024, 1024}, {1029, 1029}, {1, 0},   {10, 0},   {12, 0},  {18, 0},  {23, 0},  {24, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        FakeNorvaInterface probe(c.type, 0);
        if (c.productId == 0) {
            EXPECT_FALSE(hardware->Roster().ReleaseFreeDevice(&probe));
            continue;
        }
        FakeUsbDevice* device = Plug(std::make_unique<FakeUsbDevice>(c.productId));
        ASSERT_TRUE(hardware->GetInterfaces().isEmpty());
        EXPECT_TRUE(hardware->Roster().ReleaseFreeDevice(&probe));
        std::vector<UsbDriver*> left;
        usbDevices->GetDrivers(left, -1);
        EXPECT_TRUE(std::find(left.begin(), left.end(), device) == left.end());
        EXPECT_FALSE(hardware->Roster().ReleaseFreeDevice(&probe)) << "none left";
    }

    // A device an interface holds is not let go.
    FakeUsbDevice* held = Plug(std::make_unique<FakeUsbDevice>(5));
    Add(ZData::Tendril)->usbDriver = held;
    FakeNorvaInterface probe(ZData::Dynamo, 0);
    EXPECT_FALSE(hardware->Roster().ReleaseFreeDevice(&probe));
}

// Creating an interface by type lets the free device of its model go, so
// that the next rescan gives the device to it.
TEST_F(HardwareTest, AnInterfaceCreatedByTypeGetsTheFreeDeviceOfItsModel)
{
    Add(ZData::Granite);
    // Refused beside the Granite, the device stays free.
    Plug(std::make_unique<FakeUsbDevice>(5));
    ASSERT_EQ(hardware->GetInterfaces().size(), 1);
    FakeNorvaInterface* dynamo = Add(ZData::Dynamo);
    auto device = std::make_unique<FakeUsbDevice>(5);
    FakeUsbDevice* again = device.get();
    usbDevices->Plug(std::move(device));
    hardware->Rescan();
    EXPECT_EQ(dynamo->usbDriver, again);
}

// Removing every interface, step by step: the run stops and the trigger is
// forgotten, the adapter and the unattached sensors go, the interfaces from
// the last to the first (no event for a wireless sensor), then the retired
// ones, the digital events, the kept sensors, the detection ports and the
// USB devices, and the remembered 33002; a Granite comes back unconnected,
// the end is announced, the on-board timer starts and the named entries are
// those from before.
TEST_F(HardwareTest, RemovingAllInterfacesRunsItsStepsInOrder)
{
    int destroyed = 0;
    int portsDestroyed = 0;
    int portsStopped = 0;
    hardware->UsbArrivals().SetSerialBridgeCreator(
        [&] { return std::make_unique<FakeSerialBridge>(&portsDestroyed, &portsStopped); });
    Plug(std::make_unique<FakeUsbDevice>(256));
    Plug(std::make_unique<FakeUsbDevice>(5));
    AddWireless(ZData::WirelessMotion);
    hardware->Roster().GetDigitalAdapterInterface(true);
    FakeNorvaInterface* retired = Add(ZData::Tendril);
    hardware->RemoveInterface(retired, true, true);
    FakeNorvaInterface* granite = Add(ZData::Granite);
    FakeNorvaSensor* channelSensor = granite->AddChannelSensor(20129, 0.05, &destroyed);
    hardware->GetNorvaTriggerState().SetTriggerMeasurement(
        channelSensor->AddMeasurement(QStringLiteral("Force")));
    Unattached(1130, &destroyed);
    hardware->DetachSensor(Unattached(1131, &destroyed), true, nullptr);
    hardware->Placement().NoteCreatedSensor(new FakeNorvaSensor(33002, 0.05, &destroyed));
    hardware->GetDigitalEventInterface();
    digitalEvents->sensor = std::make_unique<FakeNorvaSensor>(21000, 0.05, &destroyed);
    hardware->AddNamedEntry(QStringLiteral("kept"));
    struct Forgetter : ZEventHandlerHost
    {
        void Forget(Zuzer::IZuzer& zuzer, Zuzer::InterfaceRemovedEventArgs&)
        {
            zuzer.RemoveNamedEntry(QStringLiteral("kept"));
        }
    } forgetter;
    hardware->InterfaceRemoved.AddHandler(MakeDelegate(&forgetter, &Forgetter::Forget));
    ASSERT_EQ(hardware->StartSampling(false), Zuzer::ZuzerError::Ok);
    EventLog events(*hardware, log);
    TakeLog();

    hardware->RemoveAllInterfaces();
    EXPECT_EQ(
        TakeLog(),
        (QStringList{"4.StopSampling", "1042.StopSampling", "1.StopSampling", "9.StopSampling",
                     "1.ResetInterface", "SensorRemoved 1130", "InterfaceRemoved(all) 9", "9.ResetInterface",
                     "9.SetDriver(null)", "9.SetSerialPort(null)", "InterfaceRemoved(all) 4",
                     "4.ResetInterface", "4.SetDriver(null)", "4.SetSerialPort(null)", "3.ResetInterface",
                     "InterfaceRemoved(all) 3", "InterfaceAdded 9", "AllInterfacesRemoved"}));
    EXPECT_FALSE(hardware->IsSampling());
    EXPECT_EQ(hardware->GetNorvaTriggerState().GetTriggerMeasurement(), nullptr);
    EXPECT_EQ(destroyed, 5) << "the unattached, channel, kept, digital-event and 33002 sensors";
    EXPECT_EQ(interfacesDestroyed, 5);
    EXPECT_EQ(portsStopped, 1);
    EXPECT_EQ(portsDestroyed, 1);
    std::vector<UsbDriver*> devices;
    usbDevices->GetDrivers(devices, -1);
    EXPECT_TRUE(devices.empty()) << "the USB devices are disconnected";
    ASSERT_EQ(hardware->GetInterfaces().size(), 1);
    EXPECT_EQ(hardware->GetInterfaces()[0]->GetInterfaceType(), ZData::Granite);
    EXPECT_TRUE(hardware->Roster().GetRetiredInterfaces().isEmpty());
    EXPECT_EQ(hardware->FindSensorById(33002), nullptr);
    EXPECT_TRUE(hardware->GetOnBoardTimer()->IsActive());
    EXPECT_TRUE(hardware->HasNamedEntry(QStringLiteral("kept")));
    EXPECT_EQ(hardware->UsbArrivals().GetDetectionPortCount(), 0);
}

// An interface that a handler lists while the retired ones are deleted is not
// lost when the list is emptied: it goes too.
TEST_F(HardwareTest, AnInterfaceListedDuringTheRemovalGoesToo)
{
    struct Relister : ZEventHandlerHost
    {
        NorvaHardware* hardware = nullptr;
        void Relist(Zuzer::IZuzer&, Zuzer::InterfaceRemovedEventArgs& args)
        {
            if (args.GetInterface()->GetInterfaceType() == ZData::Dynamo)
                hardware->AddInterfaceOfType(ZData::Quartz, 0);
        }
    } relister;
    relister.hardware = hardware;
    Add(ZData::Tendril);
    FakeNorvaInterface* retired = Add(ZData::Dynamo);
    hardware->RemoveInterface(retired, true, true);
    hardware->InterfaceRemoved.AddHandler(MakeDelegate(&relister, &Relister::Relist));
    hardware->RemoveAllInterfaces();
    EXPECT_TRUE(hardware->GetInterfaces().isEmpty());
    EXPECT_EQ(interfacesDestroyed, int(made.size()));
}

} // namespace
