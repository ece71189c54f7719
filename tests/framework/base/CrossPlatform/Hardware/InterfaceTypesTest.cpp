/*
 * Checks how interface types are classified, created, refused, reused and taken out again. Two
 * tests are plain tables over static functions; the others act on the fixture's manager, whose
 * factory builds fakes that count their destruction and log their calls. The counters show whether
 * an object was deleted, and the shared log gives the order of device calls and events. Adding an
 * interface can change the current hardware type, on which later unforced creations depend.
 */
#include "HardwareFixture.h"

#include "support/MessageCapture.h"

namespace {

TEST(InterfaceTypes, TheTrellisFamilyHoldsTheBalanceAndPolarimeterButTheSynchronisedStartDoesNot)
{
    struct Case
    {
        int type;
        bool family;
        bool synchronisedStart;
    };
    // The rows straddle the edges of each range: 2 is out and 3 to 8 are in, 1023 is out, 1024 and
    // 1279 are in, 1280 is out. Types 18 and 21 are the two where the columns differ.
    const Case cases[] = {
        {0, false, false},  {1, false, false},  {2, false, false},  {3, true, true},
        {4, true, true},    {5, true, true},    {6, true, true},    {7, true, true},
        {8, true, true},    {9, false, false},  {10, false, false}, {11, false, false},
        {12, false, false}, {13, true, true},   {14, false, false}, {15, false, false},
        {16, true, true},   {17, true, true},   {18, true, false},  {19, false, false},
        {20, false, false}, {21, true, false},  {22, true, true},   {23, false, false},
        {24, false, false}, {25, true, true},   {26, false, false}, {1023, false, false},
        {1024, true, true}, {1029, true, true}, {1279, true, true}, {1280, false, false},
        {-1, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NorvaInterfaceRoster::IsTrellisFamilyType(c.type), c.family) << c.type;
        EXPECT_EQ(INorvaInterface::IsSynchronisedStartType(c.type), c.synchronisedStart) << c.type;
    }
}

TEST(InterfaceTypes, ADeviceNameMapsToTheFirstModelItContainsIgnoringCase)
{
    // The order of the models decides, not the position in the name: "Polarimeter Spectrometer"
    // gives 20 and "Thermette Skytether" gives 17, though the other word comes first in both. Type
    // 0 means that no model matched, as for the empty name.
    const struct
    {
        const char* name;
        int type;
    } cases[] = {
        {"Skytether", 17},
        {"my skytether 2 link", 17},
        {"FLINTLINK-0042", 16},
        {"Spectrometer", 20},
        {"Polarimeter Spectrometer", 20},
        {"polarimeter", 21},
        {"Shale", 22},
        {"Thermette 7", 1025},
        {"Thermette Skytether", 17},
        {"Wireless Motion", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NorvaInterfaceRoster::InterfaceTypeFromName(QString::fromLatin1(c.name)), c.type) << c.name;
}

TEST_F(HardwareTest, CreatingByTypeSetsTheCurrentHardwareExceptForAdaptersAndTheGenerator)
{
    EXPECT_EQ(hardware->Roster().GetHardwareType(), 0);
    EXPECT_FALSE(hardware->IsTrellisFamilyHardware());
    Add(ZData::Rollerkit);
    EXPECT_EQ(hardware->Roster().GetHardwareType(), ZData::Rollerkit);
    EXPECT_TRUE(hardware->IsTrellisFamilyHardware());
    // Neither of these replaces the Rollerkit as the current hardware, and the failed creation
    // below leaves it alone too. The Granite further down does replace it, so the last interface
    // that counts wins.
    Add(ZData::DigitalFunctionGenerator);
    hardware->AddInterfaceOfType(ZData::DigitalAdapter, 0);
    EXPECT_EQ(hardware->Roster().GetHardwareType(), ZData::Rollerkit);
    EXPECT_EQ(hardware->AddInterfaceOfType(ZData::Computer, 0), nullptr) << "type 14 has no class";
    EXPECT_EQ(hardware->Roster().GetHardwareType(), ZData::Rollerkit);
    Add(ZData::Granite);
    EXPECT_EQ(hardware->Roster().GetHardwareType(), ZData::Granite);
    EXPECT_FALSE(hardware->IsTrellisFamilyHardware());
}

// The name reads as created beside current, so TrellisBesideGranite creates type 3 while 9 is
// current. A current of 0 means that nothing is added first.
struct RejectionCase
{
    const char* name;
    int current;
    int created;
    bool accepted;
};

class RejectionTest : public HardwareTest, public ::testing::WithParamInterface<RejectionCase>
{
};

TEST_P(RejectionTest, WithoutForceAnInterfaceThatCannotRunBesideTheCurrentHardwareIsRefused)
{
    const RejectionCase& c = GetParam();
    if (c.current != 0)
        Add(c.current);
    MessageCapture capture;
    const int before = interfacesDestroyed;
    // The last argument is force. The result belongs to the caller, so the test deletes it.
    INorvaInterface* created = hardware->Roster().CreateInterface(c.created, 0, false);
    EXPECT_EQ(created != nullptr, c.accepted);
    if (created) {
        delete created;
    } else {
        // The type is judged after the object is built: one more destruction shows that the
        // factory's fake was made and then deleted, rather than never made.
        EXPECT_EQ(interfacesDestroyed, before + 1) << "the refused object is deleted";
        ASSERT_FALSE(capture.GetLines().isEmpty());
        EXPECT_TRUE(capture.GetLines().last().startsWith(
            QStringLiteral("Reject interface - current hardware type: %1").arg(c.current)));
    }
    // With force it is always built.
    INorvaInterface* forced = hardware->Roster().CreateInterface(c.created, 0, true);
    EXPECT_NE(forced, nullptr);
    delete forced;
}

// Types 9 and 10 refuse each other, whichever came first, and neither runs beside the family types
// tried with it, such as 3, 13 and 18. Two family types get along, as 3 with 4 and 1029 with 13.
INSTANTIATE_TEST_SUITE_P(Cases, RejectionTest,
                         ::testing::Values(RejectionCase{"TrellisBesideGranite", 9, 3, false},
                                           RejectionCase{"QuartzBesideBasalt", 10, 13, false},
                                           RejectionCase{"BasaltBesideGranite", 9, 10, false},
                                           RejectionCase{"GraniteBesideBasalt", 10, 9, false},
                                           RejectionCase{"GraniteBesideCart", 1029, 9, false},
                                           RejectionCase{"BasaltBesideBalance", 18, 10, false},
                                           RejectionCase{"QuartzBesideCart", 1029, 13, true},
                                           RejectionCase{"GraniteOnItsOwn", 0, 9, true},
                                           RejectionCase{"GraniteBesideGenerator", 11, 9, true},
                                           RejectionCase{"TrellisBesideTrellis", 3, 4, true}),
                         [](const ::testing::TestParamInfo<RejectionCase>& info) {
                             // GoogleTest puts this into the test's name, so it has to be unique
                             // among the cases and free of spaces and punctuation.
                             return std::string(info.param.name);
                         });

TEST_F(HardwareTest, RemovingAllInterfacesEmptiesEveryListAndKeepsGraniteAndTheNamedEntries)
{
    // Hides the fixture's counter of that name and counts just the two sensors handed this one,
    // the Granite's channel sensor and the unattached one.
    int sensorsDestroyed = 0;
    EventCounter counter;
    hardware->InterfaceRemoved.AddHandler(MakeDelegate(&counter, &EventCounter::OnRemoved));
    hardware->AllInterfacesRemoved.AddHandler(MakeDelegate(&counter, &EventCounter::OnZuzer));
    FakeNorvaInterface* cart = Add(ZData::Rollerkit);
    FakeNorvaInterface* generator = Add(ZData::DigitalFunctionGenerator);
    FakeNorvaInterface* granite = Add(ZData::Granite);
    granite->AddChannelSensor(20129, 0.05, &sensorsDestroyed);
    Unattached(1130, &sensorsDestroyed);
    hardware->Roster().GetDigitalAdapterInterface(true);
    hardware->AddNamedEntry(QStringLiteral("kept"));
    ASSERT_EQ(hardware->StartSampling(false), Zuzer::ZuzerError::Ok);
    TakeLog();

    hardware->RemoveAllInterfaces();
    EXPECT_FALSE(hardware->IsSampling());
    EXPECT_EQ(counter.removed, (std::vector<Zuzer::IInterface*>{granite, generator}))
        << "from the last to the first, the wireless cart without an event";
    EXPECT_EQ(counter.singleRemovals, (std::vector<bool>{false, false}));
    EXPECT_EQ(sensorsDestroyed, 2);
    EXPECT_EQ(interfacesDestroyed, 4) << "the adapter, the Granite, the generator and the cart";
    EXPECT_EQ(counter.senderOnly, 1);
    EXPECT_TRUE(hardware->HasNamedEntry(QStringLiteral("kept")));
    EXPECT_TRUE(hardware->GetUnattachedSensors().isEmpty());
    (void)cart;

    // The Granite survives as an unconnected object: it owns the computer.
    const QVector<Zuzer::IInterface*> left = hardware->GetInterfaces();
    // The four destroyed above are all four made before, so the Granite listed now is a new object
    // and the pointer granite must not be used.
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0]->GetInterfaceType(), ZData::Granite);
    EXPECT_TRUE(log.contains(QStringLiteral("9.ResetInterface")));
    EXPECT_TRUE(log.contains(QStringLiteral("9.SetSerialPort(null)")));
}

// A listed interface serves a named device when it has that name or is not
// connected, one of the same subtype first; an empty name always makes a
// new interface.
TEST_F(HardwareTest, ANamedDeviceIsServedByItsInterfaceOrADisconnectedOne)
{
    // Two can be reused for any name, being unconnected: this one with subtype 1 and idle with
    // subtype 2. This one comes earlier in the list, so idle is chosen for subtype 2 by its
    // subtype and not by its place.
    FakeNorvaInterface* otherSubtype = Add(ZData::WirelessMotion, 1);
    otherSubtype->connected = false;
    FakeNorvaInterface* named = Add(ZData::WirelessMotion, 2);
    named->connectionName = QStringLiteral("Motion 1F2E");
    FakeNorvaInterface* idle = Add(ZData::WirelessMotion, 2);
    idle->connected = false;
    FakeNorvaInterface* busy = Add(ZData::WirelessMotion, 2);

    EXPECT_EQ(hardware->GetOrCreateInterface(ZData::WirelessMotion, 2, QStringLiteral("Motion 1F2E")), named);
    EXPECT_EQ(hardware->GetOrCreateInterface(ZData::WirelessMotion, 2, QStringLiteral("Motion 7777")), idle);
    EXPECT_EQ(hardware->GetOrCreateInterface(ZData::WirelessMotion, 3, QStringLiteral("Motion 7777")), idle)
        << "another subtype: the last that can serve";
    const int listed = hardware->GetInterfaces().size();
    Zuzer::IInterface* made = hardware->GetOrCreateInterface(ZData::WirelessMotion, 2, QString());
    EXPECT_EQ(hardware->GetInterfaces().size(), listed + 1);
    EXPECT_EQ(hardware->GetInterfaces().last(), made);
    EXPECT_EQ(made->GetSubType(), 2);
    (void)otherSubtype;
    (void)busy;
}

// Taken out of the list, an interface is let go of its device when asked,
// kept aside with keep, and deleted by nobody but its owner.
TEST_F(HardwareTest, ARemovedInterfaceIsDisconnectedAndKeptAsideWhenAsked)
{
    // Shares the fixture's log, so the fakes' calls and the manager's events end up in one
    // sequence, and the check below can require the device to be let go before the event is
    // raised.
    EventLog events(*hardware, log);
    FakeNorvaInterface* first = Add(ZData::Dynamo);
    FakeNorvaInterface* second = Add(ZData::Dynamo);
    EXPECT_EQ(second->displayName, QStringLiteral("B"));
    TakeLog();
    // The first flag disconnects the interface and the second keeps it aside; the next removal
    // shows that the second has no effect without the first.
    hardware->RemoveInterface(first, true, true);
    EXPECT_EQ(TakeLog(),
              (QStringList{"4.ConnectToHardware(none)", "4.SetDriver(null)", "InterfaceRemoved 4"}));
    EXPECT_EQ(hardware->Roster().GetRetiredInterfaces(), QVector<Zuzer::IInterface*>{first});
    EXPECT_EQ(second->displayName, QString()) << "relabelled: alone again";

    hardware->RemoveInterface(second, false, true);
    EXPECT_EQ(TakeLog(), QStringList{"InterfaceRemoved 4"}) << "kept aside only when disconnected";
    EXPECT_EQ(hardware->Roster().GetRetiredInterfaces().size(), 1);
    hardware->RemoveInterface(second, true, true);
    EXPECT_TRUE(TakeLog().isEmpty()) << "no longer listed";
    EXPECT_EQ(interfacesDestroyed, 0);
    // Neither listed nor kept aside, so the test is its owner now.
    delete second;

    // Put back, it is listed and told so.
    hardware->RestoreInterface(first, {});
    EXPECT_EQ(TakeLog(), (QStringList{"4.OnInterfaceRestored", "InterfaceAdded 4"}));
    EXPECT_TRUE(hardware->Roster().GetRetiredInterfaces().isEmpty());
    EXPECT_EQ(hardware->GetInterfaces(), QVector<Zuzer::IInterface*>{first});
}

TEST_F(HardwareTest, TheAdaptersFreeChannelAndActiveExpansionPortsAreFoundOverTheList)
{
    EXPECT_EQ(hardware->GetFreeDigitalAdapterChannel(), nullptr);
    // With false the adapter is made but not put in the list, with true it is listed. The free
    // channel is looked for over listed interfaces, hence null until the second call.
    auto* adapter = dynamic_cast<FakeDigitalAdapter*>(hardware->Roster().GetDigitalAdapterInterface(false));
    ASSERT_NE(adapter, nullptr);
    FakeNorvaSensor adapterSensor(1129);
    adapter->AddDigitalSensor(&adapterSensor, 0);
    EXPECT_EQ(hardware->GetFreeDigitalAdapterChannel(), nullptr) << "the adapter is not listed";
    hardware->Roster().GetDigitalAdapterInterface(true);
    EXPECT_EQ(hardware->GetFreeDigitalAdapterChannel(), adapter->GetChannel(0));
    adapter->GetChannel(0)->sensor = &adapterSensor;
    EXPECT_EQ(hardware->GetFreeDigitalAdapterChannel(), adapter->GetChannel(1));
    // The sensor lives on this test's stack and the adapter lives until the manager is destroyed
    // after it, so both references to it are cleared first.
    adapter->GetChannel(0)->sensor = nullptr;
    adapter->ClearSensorEntry(&adapterSensor);

    EXPECT_FALSE(hardware->IsAnyExpansionPortActive());
    Add(ZData::Dynamo);
    Add(ZData::Quartz)->expansionPortActive = true;
    EXPECT_TRUE(hardware->IsAnyExpansionPortActive());
}

} // namespace
