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
        EXPECT_EQ(NorvaHardware::IsTrellisFamilyType(c.type), c.family) << c.type;
        EXPECT_EQ(INorvaInterface::IsSynchronisedStartType(c.type), c.synchronisedStart) << c.type;
    }
}

TEST(InterfaceTypes, ADeviceNameMapsToTheFirstModelItContainsIgnoringCase)
{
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
        EXPECT_EQ(NorvaHardware::InterfaceTypeFromName(QString::fromLatin1(c.name)), c.type) << c.name;
}

TEST_F(HardwareTest, CreatingByTypeSetsTheCurrentHardwareExceptForAdaptersAndTheGenerator)
{
    EXPECT_EQ(hardware->GetHardwareType(), 0);
    EXPECT_FALSE(hardware->IsTrellisFamilyHardware());
    Add(ZData::Rollerkit);
    EXPECT_EQ(hardware->GetHardwareType(), ZData::Rollerkit);
    EXPECT_TRUE(hardware->IsTrellisFamilyHardware());
    Add(ZData::DigitalFunctionGenerator);
    hardware->AddInterfaceOfType(ZData::DigitalAdapter, 0);
    EXPECT_EQ(hardware->GetHardwareType(), ZData::Rollerkit);
    EXPECT_EQ(hardware->AddInterfaceOfType(ZData::Computer, 0), nullptr) << "type 14 has no class";
    EXPECT_EQ(hardware->GetHardwareType(), ZData::Rollerkit);
    Add(ZData::Granite);
    EXPECT_EQ(hardware->GetHardwareType(), ZData::Granite);
    EXPECT_FALSE(hardware->IsTrellisFamilyHardware());
}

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
    INorvaInterface* created = hardware->CreateInterface(c.created, 0, false);
    EXPECT_EQ(created != nullptr, c.accepted);
    if (created) {
        delete created;
    } else {
        EXPECT_EQ(interfacesDestroyed, before + 1) << "the refused object is deleted";
        ASSERT_FALSE(capture.GetLines().isEmpty());
        EXPECT_TRUE(capture.GetLines().last().startsWith(
            QStringLiteral("Reject interface - current hardware type: %1").arg(c.current)));
    }
    // With force it is always built.
    INorvaInterface* forced = hardware->CreateInterface(c.created, 0, true);
    EXPECT_NE(forced, nullptr);
    delete forced;
}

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
                             return std::string(info.param.name);
                         });

TEST_F(HardwareTest, RemovingAllInterfacesEmptiesEveryListAndKeepsGraniteAndTheNamedEntries)
{
    int sensorsDestroyed = 0;
    EventCounter counter;
    hardware->InterfaceRemoved.AddHandler(MakeDelegate(&counter, &EventCounter::OnRemoved));
    hardware->AllInterfacesRemoved.AddHandler(MakeDelegate(&counter, &EventCounter::OnZuzer));
    FakeNorvaInterface* cart = Add(ZData::Rollerkit);
    FakeNorvaInterface* generator = Add(ZData::DigitalFunctionGenerator);
    FakeNorvaInterface* granite = Add(ZData::Granite);
    granite->AddChannelSensor(20129, 0.05, &sensorsDestroyed);
    Unattached(1130, &sensorsDestroyed);
    hardware->GetDigitalAdapterInterface(true);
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
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0]->GetInterfaceType(), ZData::Granite);
    EXPECT_TRUE(log.contains(QStringLiteral("9.ResetInterface")));
    EXPECT_TRUE(log.contains(QStringLiteral("9.SetSerialPort(null)")));
}

} // namespace
