// The sensors the hardware manager keeps: made from their datasheets,
// registered, withdrawn, kept aside and restored, placed on channels, taken
// for a detected sensor, the time offsets of a run, and the digital adapter's
// photogates and custom timers.
#include "HardwareFixture.h"

#include "HardwareInterfaces/IDigitalSensorRecord.h"
#include "fakes/ScopedDatasheetSet.h"

#include <QDomDocument>

namespace {

// The manager with the test datasheet set loaded.
class SensorTest : public HardwareTest
{
protected:
    FakeNorvaSensor* Made(Zuzer::ISensor* sensor) { return dynamic_cast<FakeNorvaSensor*>(sensor); }
    FakeDigitalAdapter* Adapter()
    {
        return dynamic_cast<FakeDigitalAdapter*>(hardware->Roster().GetDigitalAdapterInterface(false));
    }
    QVector<int> UnattachedIds() const
    {
        QVector<int> ids;
        for (const Zuzer::ISensor* sensor : hardware->GetUnattachedSensors())
            ids.append(sensor->GetSensorId());
        return ids;
    }

    ScopedDatasheetSet datasheets{QStringLiteral(KINETRA_FIXTURES_DIR "/HardwareManager")};
};

TEST_F(SensorTest, ASensorIsMadeOnlyFromADatasheetItCanUse)
{
    ASSERT_GT(datasheets.GetSensorCount(), 0);
    INorvaSensor* motion = hardware->Placement().CreateSensorById(21130);
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->GetSensorId(), 21130);
    EXPECT_EQ(motion->GetMeasurements().size(), 2u);
    EXPECT_TRUE(hardware->GetUnattachedSensors().isEmpty()) << "made, not registered";
    delete motion;

    EXPECT_EQ(hardware->Placement().CreateSensorById(4242), nullptr) << "no datasheet";
    EXPECT_EQ(hardware->Placement().CreateSensorById(9999), nullptr) << "a datasheet the sensor refuses";
    EXPECT_EQ(sensorsDestroyed, 2) << "the refused sensor is deleted";

    // The sensor 33002 is remembered for the lookup by id, even on no list.
    INorvaSensor* remembered = hardware->Placement().CreateSensorById(33002);
    EXPECT_EQ(hardware->FindSensorById(33002), remembered);
    delete remembered;
    EXPECT_EQ(hardware->FindSensorById(33002), nullptr);
}

// Made by id, a sensor is registered and announced; a digital one also takes
// the first suitable port of the digital adapter, made and listed for it.
TEST_F(SensorTest, ASensorAddedByIdIsRegisteredAnnouncedAndADigitalOneGetsAPort)
{
    EventLog events(*hardware, log);
    FakeNorvaSensor* motion = Made(hardware->AddSensorById(21130));
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->announced, 1);
    EXPECT_EQ(hardware->AddSensorByIdAlias(4242), nullptr);
    EXPECT_TRUE(hardware->GetInterfaces().isEmpty()) << "no adapter for a sensor that needs none";

    FakeNorvaSensor* adapterSensor = Made(hardware->AddSensorById(1129));
    ASSERT_NE(adapterSensor, nullptr);
    ASSERT_NE(Adapter(), nullptr);
    EXPECT_EQ(Adapter()->IndexOfSensor(adapterSensor), 0);
    EXPECT_EQ(Adapter()->hostChannels, std::vector<int>{-1});
    EXPECT_TRUE(hardware->GetInterfaces().contains(Adapter()));
    EXPECT_EQ(UnattachedIds(), (QVector<int>{21130, 1129}));
    EXPECT_EQ(log.filter(QStringLiteral("SensorAdded")),
              (QStringList{"SensorAdded 21130", "SensorAdded 1129"}));
}

struct ElementCase
{
    const char* name;
    const char* id;
    int made; // 0: nothing
};

class ElementTest : public SensorTest, public ::testing::WithParamInterface<ElementCase>
{
};

// A saved "Sensor" element gives a sensor of its decimal "ID" that reads the
// element; anything else gives nothing.
TEST_P(ElementTest, TheIdOfASavedElementMakesTheSensor)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Sensor"));
    element.setAttribute(QStringLiteral("ID"), QString::fromLatin1(GetParam().id));
    element.setAttribute(QStringLiteral("Name"), QStringLiteral("Left"));
    FakeNorvaSensor* sensor = Made(hardware->CreateSensorFromElement(element));
    if (GetParam().made == 0) {
        EXPECT_EQ(sensor, nullptr);
        EXPECT_TRUE(hardware->GetUnattachedSensors().isEmpty());
        return;
    }
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->GetSensorId(), GetParam().made);
    EXPECT_EQ(sensor->GetName(), QStringLiteral("Left"));
    EXPECT_EQ(UnattachedIds(), QVector<int>{GetParam().made});
}

INSTANTIATE_TEST_SUITE_P(
    Ids, ElementTest,
    ::testing::Values(ElementCase{"Decimal", "21130", 21130}, ElementCase{"NotANumber", "motion", 0},
                      ElementCase{"Hex", "0x529A", 0}, ElementCase{"Empty", "", 0},
                      ElementCase{"NoDatasheet", "-3", 0}, ElementCase{"Unusable", "9999", 0}),
    [](const ::testing::TestParamInfo<ElementCase>& info) { return std::string(info.param.name); });

// The unattached sensor that a detected one takes: by id, where 221 stands
// for group 6 and 22128 for the classic ids, first in list order.
TEST_F(SensorTest, ADetectedSensorTakesTheFirstMatchingUnattachedOne)
{
    const struct
    {
        const char* name;
        std::vector<int> unattached;
        int wanted;
        bool byGroup; // TakeSensorByIdOrGroup, else TakeSensorById
        int taken;    // 0: none
    } cases[] = {
        {"by id", {1130, 21130, 21130}, 21130, false, 21130},
        {"221 takes group 6 in list order", {21130, 230, 221}, 221, true, 230},
        {"221 is no group to the plain take", {21130, 230}, 221, false, 0},
        {"22128 takes 21005 first", {21130, 21005, 21035}, 22128, false, 21005},
        {"22128 takes 21035", {21011, 21035}, 22128, false, 21035},
        {"21011 is not a classic id", {21011}, 22128, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hardware->RemoveAllInterfaces();
        std::vector<FakeNorvaSensor*> made;
        for (const int id : c.unattached)
            made.push_back(Unattached(id));
        INorvaSensor* taken = c.byGroup ? hardware->Placement().TakeSensorByIdOrGroup(c.wanted)
                                        : hardware->Placement().TakeSensorById(c.wanted);
        if (c.taken == 0) {
            EXPECT_EQ(taken, nullptr);
            EXPECT_EQ(hardware->GetUnattachedSensors().size(), int(made.size()));
            continue;
        }
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(taken->GetSensorId(), c.taken);
        EXPECT_EQ(*std::find_if(made.begin(), made.end(),
                                [&](FakeNorvaSensor* s) { return s->GetSensorId() == c.taken; }),
                  taken)
            << "the first match";
        EXPECT_FALSE(hardware->GetUnattachedSensors().contains(taken));
        delete taken;
    }
}

struct OffsetCase
{
    const char* name;
    std::vector<double> periods; // the sensors on channels, first sets the period
    std::vector<bool> ready;
    std::vector<double> offsets;
};

class OffsetTest : public SensorTest, public ::testing::WithParamInterface<OffsetCase>
{
};

// The sensors that take part in a run are spread over one sample period of
// the first, at most half a second apart; the others start at 0.
TEST_P(OffsetTest, RunningSensorsAreSpreadOverOnePeriod)
{
    const OffsetCase& c = GetParam();
    FakeNorvaInterface* hardwareInterface = Add(ZData::Dynamo);
    std::vector<FakeNorvaSensor*> sensors;
    for (size_t i = 0; i < c.periods.size(); ++i) {
        FakeNorvaSensor* sensor = hardwareInterface->AddChannelSensor(1130, c.periods[i]);
        sensor->ready = c.ready[i];
        sensor->startTime = 9.0;
        sensors.push_back(sensor);
    }
    FakeNorvaSensor* unplaced = Unattached(1130);
    unplaced->startTime = 9.0;
    hardware->AssignSensorTimeOffsets();
    for (size_t i = 0; i < sensors.size(); ++i)
        EXPECT_NEAR(sensors[i]->startTime, c.offsets[i], 1e-12) << "sensor " << i;
    EXPECT_EQ(unplaced->startTime, 9.0) << "a sensor on no channel is left alone";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OffsetTest,
    ::testing::Values(
        OffsetCase{"ThreeAtATenth", {0.1, 0.1, 0.1}, {true, true, true}, {0.0, 0.1 / 3, 0.2 / 3}},
        OffsetCase{"TwoAtTwoSecondsCapped", {2.0, 2.0}, {true, true}, {0.0, 0.5}},
        OffsetCase{"TheFirstSetsThePeriod", {0.2, 5.0}, {true, true}, {0.0, 0.1}},
        OffsetCase{"OneAloneKeepsZero", {0.1}, {true}, {0.0}},
        OffsetCase{"ASensorNotInTheRunIsReset", {0.1, 0.1, 0.1}, {true, false, true}, {0.0, 0.0, 0.05}},
        OffsetCase{"NoPeriodSpreadsNothing", {0.0, 0.1}, {true, true}, {0.0, 0.0}}),
    [](const ::testing::TestParamInfo<OffsetCase>& info) { return std::string(info.param.name); });

// A motion sensor behind an adapter shifts its adapter port by its offset;
// the second motion sensor of a Granite is read 24.1 ms later.
TEST_F(SensorTest, MotionSensorsShiftTheirAdapterPortOrTheGraniteReadsTheSecondLater)
{
    hardware->Roster().GetDigitalAdapterInterface(true);
    FakeNorvaInterface* link = Add(ZData::Dynamo);
    link->AddChannelSensor(1130, 0.1);
    FakeNorvaSensor* motion = link->AddChannelSensor(21130, 0.1);
    hardware->AssignSensorTimeOffsets();
    ASSERT_EQ(Adapter()->channelTimeOffsets.size(), 1);
    EXPECT_EQ(Adapter()->channelTimeOffsets[0].first, link->GetChannel(1));
    EXPECT_DOUBLE_EQ(Adapter()->channelTimeOffsets[0].second, 0.05);
    EXPECT_DOUBLE_EQ(motion->startTime, 0.05);

    hardware->RemoveAllInterfaces();
    hardware->Roster().GetDigitalAdapterInterface(true);
    FakeNorvaInterface* granite = Add(ZData::Granite);
    FakeNorvaSensor* first = granite->AddChannelSensor(21130, 0.1);
    FakeNorvaSensor* second = granite->AddChannelSensor(21130, 0.1);
    hardware->AssignSensorTimeOffsets();
    EXPECT_DOUBLE_EQ(first->startTime, 0.0);
    EXPECT_DOUBLE_EQ(second->startTime, 0.0241);
    EXPECT_EQ(Adapter()->channelTimeOffsets.size(), 1) << "the first motion sensor's port only";
}

// Withdrawing: an unattached sensor is deleted or kept aside; one on channels
// is handed to its interface; a kept one is deleted by a withdrawal without
// keep; a sensor nobody holds answers false.
TEST_F(SensorTest, AWithdrawnSensorIsDeletedOrKeptAsideWhereverItIs)
{
    EventLog events(*hardware, log);
    int destroyed = 0;
    FakeNorvaSensor* deleted = Unattached(1130, &destroyed);
    deleted->AddMeasurement(QStringLiteral("Position"));
    EXPECT_TRUE(hardware->DetachSensor(deleted, false, nullptr));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(TakeLog(), QStringList{"SensorRemoved 1130"});

    FakeNorvaSensor* kept = Unattached(1129, &destroyed);
    kept->digital = true;
    EXPECT_TRUE(hardware->DetachSensor(kept, true, nullptr));
    EXPECT_TRUE(kept->detached) << "a digital sensor is marked off its adapter";
    EXPECT_EQ(kept->removeAllCount, 1);
    EXPECT_TRUE(hardware->Placement().IsDetachedSensor(kept));
    EXPECT_TRUE(hardware->GetUnattachedSensors().isEmpty());
    EXPECT_FALSE(hardware->DetachSensor(kept, true, nullptr))
        << "kept aside, a withdrawal with keep finds it nowhere";
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(hardware->DetachSensor(kept, false, nullptr));
    EXPECT_EQ(destroyed, 2);

    FakeNorvaSensor stranger(1130);
    EXPECT_FALSE(hardware->DetachSensor(&stranger, false, nullptr));
    EXPECT_FALSE(hardware->DetachSensor(nullptr, false, nullptr));
}

TEST_F(SensorTest, ASensorOnChannelsIsHandedToItsInterfaceWithItsAdapterPortRemembered)
{
    hardware->Roster().GetDigitalAdapterInterface(true);
    FakeNorvaInterface* link = Add(ZData::Dynamo);
    int destroyed = 0;
    FakeNorvaSensor* adapterSensor = link->AddChannelSensor(1129, 0.05, &destroyed);
    adapterSensor->digital = true;
    link->PutOnNewChannel(adapterSensor);
    Adapter()->AddDigitalSensor(link->AddChannelSensor(1128), 1);
    Adapter()->AddDigitalSensor(adapterSensor, 0);
    ASSERT_EQ(Adapter()->IndexOfSensor(adapterSensor), 1);
    TakeLog();

    // Turned off, a sensor on channels goes back to the unattached list.
    EXPECT_TRUE(hardware->TurnOffSensor(adapterSensor, true, link->GetChannel(1)));
    EXPECT_EQ(TakeLog(), QStringList{"4.RemoveSensor"});
    EXPECT_EQ(Adapter()->IndexOfSensor(adapterSensor), -1);
    EXPECT_EQ(UnattachedIds(), QVector<int>{1129});
    EXPECT_EQ(link->GetChannel(0)->sensor, nullptr);
    EXPECT_EQ(link->GetChannel(1)->sensor, nullptr);

    // Placed again, it returns to the port it had, and is announced connected.
    EventLog events(*hardware, log);
    ASSERT_TRUE(hardware->PlaceSensor(adapterSensor, link, {link->GetChannel(0), link->GetChannel(1)}));
    EXPECT_EQ(Adapter()->IndexOfSensor(adapterSensor), 1);
    EXPECT_TRUE(hardware->GetUnattachedSensors().isEmpty());
    EXPECT_EQ(TakeLog(), (QStringList{"4.AttachSensor", "1.PlaceSensorOnPort", "SensorPlaced 1129",
                                      "SensorConnected 1129"}));

    // Detached without keep through the slot that removes it from its
    // channel entry, it is deleted once.
    EXPECT_TRUE(hardware->RemoveSensor(adapterSensor, false));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(TakeLog(), (QStringList{"4.DetachSensor", "4.RemoveSensor", "SensorRemoved 1129"}));
}

// Placing: an active auto-identifying sensor of a family interface is not
// moved; a refused placement leaves the sensor where it was; without channels
// it goes to the unattached list with its measurements restored.
TEST_F(SensorTest, PlacementRefusesIdentifiedSensorsAndKeepsWhatItCannotPlace)
{
    FakeNorvaInterface* link = Add(ZData::Dynamo);
    FakeNorvaSensor* identified = link->AddChannelSensor(1129);
    identified->group3 = true;
    FakeChannel* empty = link->AddChannel(9, 3);
    EXPECT_FALSE(hardware->PlaceSensor(identified, link, {empty}));
    EXPECT_EQ(link->GetChannel(0)->sensor, identified);

    FakeNorvaSensor* loose = Unattached(1130);
    loose->AddMeasurement(QStringLiteral("Position"));
    link->attachResult = false;
    EXPECT_FALSE(hardware->PlaceSensor(loose, link, {empty}));
    EXPECT_EQ(UnattachedIds(), QVector<int>{1130}) << "a refused sensor stays on the list";

    EventLog events(*hardware, log);
    TakeLog();
    EXPECT_FALSE(hardware->PlaceSensor(loose, link, {}));
    EXPECT_EQ(TakeLog(), QStringList{"MeasurementRestored Position"});
    EXPECT_EQ(UnattachedIds(), QVector<int>{1130}) << "listed once";

    // A sensor another interface holds is not listed as well.
    identified->group3 = false;
    EXPECT_FALSE(hardware->PlaceSensor(identified, nullptr, {}));
    EXPECT_EQ(UnattachedIds(), QVector<int>{1130});
}

// Restoring a kept sensor: back on its channels, or without them on the
// unattached list; a sensor that was not kept stays where it is.
TEST_F(SensorTest, AKeptSensorIsRestoredToItsChannelsOrTheListAndAnUnkeptOneStays)
{
    EventLog events(*hardware, log);
    FakeNorvaInterface* link = Add(ZData::Dynamo);
    FakeNorvaSensor* onChannel = link->AddChannelSensor(21130);
    FakeChannel* channel = link->GetChannel(0);
    ASSERT_TRUE(hardware->DetachSensor(onChannel, true, nullptr));
    ASSERT_TRUE(hardware->Placement().IsDetachedSensor(onChannel));
    TakeLog();
    EXPECT_TRUE(hardware->RestoreDetachedSensor(onChannel));
    EXPECT_EQ(channel->sensor, onChannel);
    EXPECT_FALSE(hardware->Placement().IsDetachedSensor(onChannel));
    EXPECT_EQ(TakeLog(), (QStringList{"4.AttachSensor", "SensorPlaced 21130"}));

    // Its interface refuses it: it waits on the list rather than belong to nobody.
    ASSERT_TRUE(hardware->DetachSensor(onChannel, true, nullptr));
    link->attachResult = false;
    onChannel->AddMeasurement(QStringLiteral("Position"));
    TakeLog();
    EXPECT_TRUE(hardware->RestoreDetachedSensor(onChannel));
    EXPECT_EQ(UnattachedIds(), QVector<int>{21130});
    EXPECT_EQ(TakeLog(),
              (QStringList{"4.AttachSensor", "MeasurementRestored Position", "SensorPlaced 21130"}));

    // Not kept aside: false, and it is still listed.
    EXPECT_FALSE(hardware->RestoreDetachedSensor(onChannel));
    EXPECT_EQ(UnattachedIds(), QVector<int>{21130});
    EXPECT_TRUE(TakeLog().isEmpty());
}

TEST_F(SensorTest, AKeptSensorIsDeletedByItsIdentifierAndAnAdapterLeavesItsPort)
{
    EventLog events(*hardware, log);
    FakeNorvaSensor* adapterSensor = Made(hardware->AddSensorById(1129));
    ASSERT_NE(adapterSensor, nullptr);
    ASSERT_TRUE(hardware->DetachSensor(adapterSensor, true, nullptr));
    // Withdrawing from the list leaves the port; deleting the kept sensor clears it.
    EXPECT_EQ(Adapter()->IndexOfSensor(adapterSensor), 0);
    TakeLog();
    EXPECT_FALSE(hardware->DeleteDetachedSensor(QUuid::createUuid()));
    EXPECT_TRUE(hardware->DeleteDetachedSensor(adapterSensor->GetEUID()));
    EXPECT_EQ(Adapter()->IndexOfSensor(adapterSensor), -1);
    EXPECT_EQ(TakeLog(), QStringList{"SensorRemoved 1129"});
}

// Releasing an interface keeps the sensors asked for on the unattached list,
// lets an identifying interface adopt its own, takes the interface out (kept
// aside with keep) and leaves nothing on its channels: sensors kept nowhere
// go.
TEST_F(SensorTest, ReleasingAnInterfaceKeepsTheSensorsAskedForAndDeletesTheRest)
{
    hardware->Roster().GetDigitalAdapterInterface(true);
    FakeNorvaInterface* link = Add(ZData::Dynamo);
    int destroyed = 0;
    FakeNorvaSensor* kept = link->AddChannelSensor(21130, 0.05, &destroyed);
    link->AddChannelSensor(1130, 0.05, &destroyed); // not asked for: deleted on release
    FakeNorvaSensor* emptyAdapter = link->AddChannelSensor(1128, 0.05, &destroyed);
    emptyAdapter->digital = true;
    Adapter()->AddDigitalSensor(emptyAdapter, 2);
    FakeNorvaSensor* busyAdapter = link->AddChannelSensor(1129, 0.05, &destroyed);
    busyAdapter->digital = true;
    Adapter()->AddDigitalSensor(busyAdapter, 3);
    static_cast<FakeChannel*>(Adapter()->GetAdapterChannels(busyAdapter)[1])->detectedSensorId = 21130;
    FakeNorvaSensor* identified = link->AddChannelSensor(1130, 0.05, &destroyed);
    identified->group3 = true;
    link->adoptsSensors = true;
    EventLog events(*hardware, log);
    TakeLog();

    Zuzer::SensorChannelMap sensors;
    for (FakeNorvaSensor* sensor : {kept, emptyAdapter, busyAdapter, identified})
        sensors.insert(sensor, sensor->GetChannels());
    hardware->ReleaseInterface(link, sensors, true);

    EXPECT_EQ(hardware->Roster().GetRetiredInterfaces(), QVector<Zuzer::IInterface*>{link});
    EXPECT_FALSE(hardware->GetInterfaces().contains(link));
    QVector<Zuzer::ISensor*> unattached = hardware->GetUnattachedSensors();
    std::sort(unattached.begin(), unattached.end());
    QVector<Zuzer::ISensor*> expected{kept, busyAdapter};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(unattached, expected);
    EXPECT_EQ(link->adopted, QVector<INorvaSensor*>{identified});
    for (size_t i = 0; i < link->GetChannelCount(); ++i)
        EXPECT_EQ(link->GetChannel(i)->sensor, nullptr) << "channel " << i;
    EXPECT_EQ(destroyed, 2) << "the sensor not asked for and the adapter with nothing on its ports";
    EXPECT_EQ(log.filter(QStringLiteral("SensorDisconnected")).size(), 5);
    EXPECT_EQ(log.filter(QStringLiteral("SensorRemoved")),
              (QStringList{"SensorRemoved 1130", "SensorRemoved 1128"}));
    EXPECT_EQ(Adapter()->IndexOfSensor(emptyAdapter), -1) << "no port keeps pointing at a deleted adapter";

    // Restored with its sensors, the interface takes them back.
    hardware->RestoreInterface(link, {{kept, {link->GetChannel(0)}}});
    EXPECT_TRUE(hardware->GetInterfaces().contains(link));
    EXPECT_TRUE(hardware->Roster().GetRetiredInterfaces().isEmpty());
    EXPECT_EQ(link->GetChannel(0)->sensor, kept);
    EXPECT_EQ(UnattachedIds(), QVector<int>{1129});
    NorvaHardware::DestroyInstance();
    EXPECT_EQ(destroyed, 5);
}

// The first inactive sensor of an id on any channel, with its place, and the
// channel freed for it to move.
TEST_F(SensorTest, AnInactiveSensorIsFoundWithItsPlaceAndItsChannelFreed)
{
    FakeNorvaInterface* generator = Add(ZData::DigitalFunctionGenerator);
    FakeNorvaSensor* notFamily = generator->AddChannelSensor(230);
    notFamily->ready = false;
    FakeNorvaInterface* link = Add(ZData::Dynamo);
    link->AddChannelSensor(21130);
    FakeNorvaSensor* inactive = link->AddChannelSensor(21130);
    inactive->ready = false;
    FakeNorvaSensor* group6 = link->AddChannelSensor(230);
    group6->ready = false;

    int i = -1;
    int j = -1;
    EXPECT_EQ(hardware->Placement().FindInactiveChannelSensor(21130, &i, &j), inactive);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(j, 1);
    EXPECT_EQ(hardware->Placement().FindInactiveChannelSensor(221, &i, &j), group6)
        << "group 6 only on a family interface";
    EXPECT_EQ(j, 2);
    i = j = 7;
    EXPECT_EQ(hardware->Placement().FindInactiveChannelSensor(1130, &i, &j), nullptr);
    EXPECT_EQ(i, 7) << "untouched without a match";

    EXPECT_EQ(hardware->Placement().FreeChannel(1, 1), link->GetChannel(1));
    EXPECT_EQ(link->GetChannel(1)->sensor, nullptr);
    delete inactive;
    EXPECT_EQ(hardware->Placement().FreeChannel(1, 9), nullptr);
    EXPECT_EQ(hardware->Placement().FreeChannel(-1, 0), nullptr);
}

TEST_F(SensorTest, AnAdapterSensorIsReleasedOnlyFromAListedAdapter)
{
    FakeNorvaSensor* adapterSensor = Made(hardware->AddSensorById(1128));
    ASSERT_NE(adapterSensor, nullptr);
    EXPECT_TRUE(hardware->ReleaseFromDigitalAdapter(adapterSensor));
    EXPECT_EQ(Adapter()->IndexOfSensor(adapterSensor), -1);
    EXPECT_FALSE(hardware->ReleaseFromDigitalAdapter(adapterSensor));

    Adapter()->AddDigitalSensor(adapterSensor, -1);
    hardware->RemoveInterface(Adapter(), false, false);
    EXPECT_FALSE(hardware->ReleaseFromDigitalAdapter(adapterSensor)) << "the adapter is not listed";
}

struct SpacingCase
{
    const char* name;
    int photogate;
    int firstPort;
    int measurementId;
    double stored;
    bool leftAlone;
    double spacing;
};

class SpacingTest : public SensorTest, public ::testing::WithParamInterface<SpacingCase>
{
};

// A photogate pair on the adapter's first two positions, for a measurement
// its datasheet marks as using the gate spacing: 0.015 m unless the
// photogate stores its own.
TEST_P(SpacingTest, APhotogatePairGetsItsSpacing)
{
    const SpacingCase& c = GetParam();
    hardware->Roster().GetDigitalAdapterInterface(true);
    FakeNorvaSensor photogate(c.photogate);
    Adapter()->AddDigitalSensor(&photogate, 0);
    Adapter()->storedGateSpacing = c.stored;
    const Zuzer::InterfaceChannelCollection channels = Adapter()->GetAdapterChannels(&photogate);
    double spacing = -1.0;
    EXPECT_EQ(hardware->GetPhotogateSpacing({channels[c.firstPort], channels[c.firstPort + 1]}, 2055,
                                            c.measurementId, &spacing),
              c.leftAlone);
    EXPECT_EQ(spacing, c.spacing);
    EXPECT_TRUE(hardware->GetPhotogateSpacing({channels[0]}, 2055, 3, &spacing)) << "one channel is no pair";
    Adapter()->ClearSensorEntry(&photogate);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpacingTest,
    ::testing::Values(SpacingCase{"Default", 2055, 0, 3, 0.0, false, 0.015},
                      SpacingCase{"StoredInThePhotogate", 266, 0, 3, 0.0152, false, 0.0152},
                      SpacingCase{"PortsOneAndTwo", 2055, 1, 3, 0.0, true, -1.0},
                      SpacingCase{"MeasurementWithoutSpacing", 2055, 0, 1, 0.0, true, -1.0},
                      SpacingCase{"SpacingThatIsNoNumber", 2055, 0, 4, 0.0, true, -1.0},
                      SpacingCase{"NotAPhotogate", 1129, 0, 3, 0.0, true, -1.0}),
    [](const ::testing::TestParamInfo<SpacingCase>& info) { return std::string(info.param.name); });

TEST_F(SensorTest, ACustomTimerIsFoundOnceForEachChannelEntryThatHoldsIt)
{
    auto* timer = reinterpret_cast<Zuzer::ICustomTimer*>(FakeDriverHandle<char>(1));
    auto* other = reinterpret_cast<Zuzer::ICustomTimer*>(FakeDriverHandle<char>(2));
    EXPECT_TRUE(hardware->GetChannelsWithCustomTimer(timer).isEmpty());
    FakeNorvaInterface* first = Add(ZData::Dynamo);
    FakeChannel* a = first->AddChannel(1, 1);
    a->customTimers = {timer};
    first->AddChannel(2, 1)->customTimers = {other};
    FakeNorvaInterface* second = Add(ZData::Quartz);
    FakeChannel* b = second->AddChannel(3, 1);
    b->customTimers = {other, timer};
    EXPECT_EQ(hardware->GetChannelsWithCustomTimer(timer), (Zuzer::InterfaceChannelCollection{a, b}));
    EXPECT_TRUE(hardware->GetChannelsWithCustomTimer(nullptr).isEmpty());
}

class FakeRecord : public Zuzer::IDigitalSensorRecord
{
public:
    FakeRecord(bool valid, Zuzer::ISensor* sensor) : m_valid(valid), m_sensor(sensor) {}
    bool IsValid() const override { return m_valid; }
    Zuzer::ISensor* GetSensor() const override { return m_sensor; }

private:
    bool m_valid;
    Zuzer::ISensor* m_sensor;
};

TEST_F(SensorTest, AValidRecordHandsItsSensorToTheAdapter)
{
    FakeNorvaSensor adapterSensor(1129);
    EXPECT_FALSE(hardware->AddDigitalAdapterSensor(FakeRecord(false, &adapterSensor)));
    EXPECT_FALSE(hardware->AddDigitalAdapterSensor(FakeRecord(true, nullptr)));
    EXPECT_TRUE(hardware->AddDigitalAdapterSensor(FakeRecord(true, &adapterSensor)));
    EXPECT_EQ(Adapter()->reannounced, QVector<INorvaSensor*>{&adapterSensor});
    EXPECT_FALSE(hardware->GetInterfaces().contains(Adapter())) << "made, not listed";
}

} // namespace
