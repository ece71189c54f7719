/*
 * Exercises the hardware manager's smaller services through the HardwareTest fixture: named
 * entries, stored texts, run state, outputs, channel searches, log export and the ownership of one
 * remembered sensor. A test builds a configuration with Add, Unattached and the fakes' own
 * methods, calls the manager, then compares its answers, the state of the fakes and the call log.
 * TakeLog hands over the log and empties it, so a call whose result is dropped clears away what
 * the setup wrote. Where deletion matters, a fake is given a pointer to an int counter, which
 * tells one deletion from none or two after the object is gone.
 */
#include "HardwareFixture.h"

#include "Hardware/NorvaMeasurement.h"

namespace {

// AddNamedEntry answers whether the entry was there before the call, not whether it succeeded: the
// first add gives false and the second gives true. RemoveNamedEntry follows the same rule.
TEST_F(HardwareTest, NamedEntriesAnswerWhetherTheyWereThere)
{
    const QString entry = QStringLiteral("Probe 1");
    // The steps share one manager and one entry, so their order is part of the test: each expected
    // answer depends on what the earlier steps left. A second add does not stack, since a single
    // remove makes the entry go. "probe 1" is not found because the text is compared with case.
    const struct
    {
        const char* step;
        std::function<bool()> call;
        bool expected;
    } steps[] = {
        {"first add", [&] { return hardware->AddNamedEntry(entry); }, false},
        {"second add", [&] { return hardware->AddNamedEntry(entry); }, true},
        {"present", [&] { return hardware->HasNamedEntry(entry); }, true},
        {"other text", [&] { return hardware->HasNamedEntry(QStringLiteral("probe 1")); }, false},
        {"remove", [&] { return hardware->RemoveNamedEntry(entry); }, true},
        {"remove again", [&] { return hardware->RemoveNamedEntry(entry); }, false},
        {"gone", [&] { return hardware->HasNamedEntry(entry); }, false},
    };
    for (const auto& step : steps)
        EXPECT_EQ(step.call(), step.expected) << step.step;
}

TEST_F(HardwareTest, ReservedPlacesAnswerNeutrallyAndChangeNothing)
{
    // There has to be something to disturb: an interface, a sensor on a channel, one on no channel
    // and a named entry. The counts at the end, 1 interface and 2 sensors, come from these lines.
    FakeNorvaInterface* hardwareInterface = Add(ZData::Tendril);
    hardwareInterface->AddChannelSensor(21130);
    Unattached(1130);
    hardware->AddNamedEntry(QStringLiteral("entry"));
    // Drops the entries written by the setup, so that the empty log expected below speaks for the
    // reserved calls alone.
    TakeLog();

    EXPECT_EQ(hardware->Reserved0(), 0);
    EXPECT_EQ(hardware->Reserved90(), 0);
    EXPECT_TRUE(hardware->GetReservedList39().isEmpty());
    EXPECT_TRUE(hardware->GetReservedList40().isEmpty());
    EXPECT_TRUE(hardware->GetReservedList41().isEmpty());
    hardware->Reserved77(1);
    hardware->Reserved91(1);
    hardware->Reserved103(1);
    hardware->Reserved104(1);
    hardware->Reserved105(1);

    EXPECT_TRUE(TakeLog().isEmpty());
    EXPECT_EQ(hardware->GetInterfaces().size(), 1);
    EXPECT_EQ(hardware->GetAllSensors().size(), 2);
    EXPECT_TRUE(hardware->HasNamedEntry(QStringLiteral("entry")));
    EXPECT_FALSE(hardware->IsSampling());
}

// The identifier and the five texts live longer than a manager instance, so a value set in one
// test would still be there in the next one of the same process.
TEST_F(HardwareTest, StoredIdentifierAndTextsAreKeptProcessWide)
{
    const QUuid uuid = QUuid::createUuid();
    hardware->SetStoredUuid(uuid);
    // The first two texts are read back through static functions of NorvaMeasurement and the other
    // three through the manager, so a setter here also changes what measurements see.
    hardware->SetString1(QStringLiteral("no unit"));
    hardware->SetString2(QStringLiteral("Slot %1"));
    hardware->SetString3(QStringLiteral("USB"));
    hardware->SetString4(QStringLiteral("none"));
    hardware->SetString5(QStringLiteral("%1 probe"));
    EXPECT_EQ(hardware->GetStoredUuid(), uuid);
    EXPECT_EQ(NorvaMeasurement::GetNoUnitText(), QStringLiteral("no unit"));
    EXPECT_EQ(NorvaMeasurement::GetSensorSlotNameTemplate(), QStringLiteral("Slot %1"));
    EXPECT_EQ(hardware->GetString3(), QStringLiteral("USB"));
    EXPECT_EQ(hardware->GetString4(), QStringLiteral("none"));
    EXPECT_EQ(hardware->GetString5(), QStringLiteral("%1 probe"));

    // They outlive the manager.
    NorvaHardware::DestroyInstance();
    StartManager(true);
    EXPECT_EQ(hardware->GetStoredUuid(), uuid);
    EXPECT_EQ(hardware->GetString3(), QStringLiteral("USB"));

    // Puts back the empty state for the tests that follow: the state test below expects a null
    // identifier before one is set. The checks above are EXPECTs, which do not end the test, so a
    // failed one still lets this cleanup run.
    hardware->SetStoredUuid(QUuid());
    for (auto set : {&NorvaHardware::SetString1, &NorvaHardware::SetString2, &NorvaHardware::SetString3,
                     &NorvaHardware::SetString4, &NorvaHardware::SetString5})
        (hardware->*set)(QString());
}

TEST_F(HardwareTest, StateOperationsAnswerFromTheManagersOwnRecords)
{
    EXPECT_TRUE(hardware->GetStoredUuid().isNull()) << "no identifier before one is set";
    EXPECT_FALSE(hardware->GetStartTime().isValid()) << "no run has started";
    Zuzer::IFrameMode* frameMode = hardware->GetTriggerState();
    // The interface pointer has to be the address of the manager's own trigger state, not a copy,
    // so changes through either one reach the same object.
    EXPECT_EQ(frameMode, static_cast<Zuzer::IFrameMode*>(&hardware->GetNorvaTriggerState()));

    // IndexOfSensor counts within the list of unattached sensors. A sensor on a channel gives -1,
    // just like null, although the manager does know it.
    FakeNorvaSensor* onChannel = Add(ZData::Tendril)->AddChannelSensor(21130);
    EXPECT_EQ(hardware->Placement().IndexOfSensor(onChannel), -1) << "on a channel";
    EXPECT_EQ(hardware->Placement().IndexOfSensor(nullptr), -1);
    FakeNorvaSensor* first = Unattached(1130);
    FakeNorvaSensor* second = Unattached(21130);
    EXPECT_EQ(hardware->Placement().IndexOfSensor(first), 0);
    EXPECT_EQ(hardware->Placement().IndexOfSensor(second), 1);
    EXPECT_EQ(hardware->GetUnattachedSensors(), (QVector<Zuzer::ISensor*>{first, second}));
    // The sensor is deleted directly, without a call to the manager. The list must drop it by
    // itself, which moves the second sensor from index 1 to index 0; a stale entry would leave a
    // dangling pointer there.
    delete first;
    EXPECT_EQ(hardware->Placement().IndexOfSensor(second), 0) << "a deleted sensor leaves the list";

    ASSERT_EQ(hardware->StartSampling(false), Zuzer::ZuzerError::Ok);
    EXPECT_TRUE(hardware->IsSampling());
    // Kept to compare after the stop: stopping ends the run but neither clears nor changes its
    // start time.
    const QDateTime started = hardware->GetStartTime();
    EXPECT_TRUE(started.isValid());
    hardware->SetNewDataPaused(true);
    EXPECT_TRUE(hardware->IsNewDataPaused());
    EXPECT_TRUE(hardware->IsSampling()) << "pausing new data does not touch the run";
    EXPECT_EQ(hardware->GetTriggerState(), frameMode) << "the same frame mode for the manager's life";
    hardware->StopSampling(false, false);
    EXPECT_FALSE(hardware->IsSampling());
    EXPECT_EQ(hardware->GetStartTime(), started);
    hardware->SetNewDataPaused(false);
    EXPECT_FALSE(hardware->IsNewDataPaused());
}

// SetDerivativeSettings takes over the values and not the object. The manager holds settings of
// its own, so the local ones may go out of scope afterwards.
TEST_F(HardwareTest, DerivativeSettingsAreCopiedInAndOut)
{
    ZDerivativeSettings settings;
    settings.SetAlgorithm(3);
    settings.SetSpan(13);
    settings.SetAdaptive(true);
    hardware->SetDerivativeSettings(settings);
    IDerivativeSettings* held = hardware->GetDerivativeSettings();
    ASSERT_NE(held, nullptr);
    EXPECT_NE(static_cast<void*>(held), static_cast<void*>(&settings));
    EXPECT_EQ(held->GetAlgorithm(), 3);
    EXPECT_EQ(held->GetSpan(), 13);
    EXPECT_TRUE(held->IsAdaptive());
}

// Records each announcement in three parallel vectors: the entries at one index belong to the same
// call. They also show how often the event was raised, as their length is compared too.
struct OutputListener : ZEventHandlerHost
{
    void OnAttached(Zuzer::IOutput& output, Zuzer::OutputChangedEventArgs& args)
    {
        senders.push_back(&output);
        interfaces.push_back(args.GetInterface());
        states.push_back(args.GetState());
    }
    std::vector<Zuzer::IOutput*> senders;
    std::vector<Zuzer::IInterface*> interfaces;
    std::vector<bool> states;
};

TEST_F(HardwareTest, TheCartsAccessoryOutputIsAddedNamedAndAnnounced)
{
    OutputListener listener;
    hardware->OutputAttached.AddHandler(MakeDelegate(&listener, &OutputListener::OnAttached));
    // The lookup wraps the key in brackets, so an output named "[DeftFanAccessory]" shows both
    // which key was asked for and that the answer of the lookup was used.
    hardware->SetInterfaceStringLookup([](const QString& key) { return QStringLiteral("[%1]").arg(key); });
    FakeNorvaInterface* cart = Add(ZData::Rollerkit);
    FakeNorvaInterface* motion = Add(ZData::WirelessMotion);

    // Three refusals, each with one thing wrong: the accessory type, the interface, or no
    // interface at all. None may announce an output or reach AddOutputChannel on a fake.
    EXPECT_EQ(hardware->AddAccessoryOutput(6, cart), nullptr) << "only accessory type 7";
    EXPECT_EQ(hardware->AddAccessoryOutput(7, motion), nullptr) << "only on the cart";
    EXPECT_EQ(hardware->AddAccessoryOutput(7, nullptr), nullptr);
    EXPECT_TRUE(listener.senders.empty());
    EXPECT_TRUE(TakeLog().filter(QStringLiteral("AddOutputChannel")).isEmpty());

    Zuzer::IOutput* output = hardware->AddAccessoryOutput(7, cart);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetOutputType(), 7);
    EXPECT_EQ(output->GetName(), QStringLiteral("[DeftFanAccessory]"));
    EXPECT_EQ(listener.senders, std::vector<Zuzer::IOutput*>{output});
    EXPECT_EQ(listener.interfaces, std::vector<Zuzer::IInterface*>{cart});
    EXPECT_EQ(listener.states, std::vector<bool>{true});

    // A second call finds the output the cart already has.
    EXPECT_EQ(hardware->AddAccessoryOutput(7, cart), output);
    // The log was last emptied after the refusals, so it covers both successful calls. One entry
    // means that the second call added nothing to the cart.
    EXPECT_EQ(TakeLog().filter(QStringLiteral("AddOutputChannel")).size(), 1);
}

// Starts each test with a cart that carries a named accessory output on a known channel.
// RemoveOutput with true parks such an output for later, and with false deletes it.
class ParkedOutputTest : public HardwareTest
{
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        cart = Add(ZData::Rollerkit);
        // The counter is handed over before the output is made, the same order as for the
        // interface outside the manager further down.
        cart->outputsDestroyed = &outputsDestroyed;
        output = hardware->AddAccessoryOutput(7, cart);
        ASSERT_NE(output, nullptr);
        output->SetName(QStringLiteral("Fan"));
        // The channel is looked up while it still holds the output. Once the output is removed the
        // channel answers null, so the tests need this pointer to check where it went.
        channel = cart->FindChannelByOutput(output);
    }
    FakeNorvaInterface* cart = nullptr;
    Zuzer::IOutput* output = nullptr;
    Zuzer::IInterfaceChannel* channel = nullptr;
    int outputsDestroyed = 0;
};

TEST_F(ParkedOutputTest, AKeptOutputReturnsToItsOwnChannel)
{
    // Parking empties the channel but does not delete the output, so the pointer stays valid and
    // can be handed back to RestoreParkedOutput.
    EXPECT_TRUE(hardware->RemoveOutput(output, true));
    EXPECT_EQ(channel->GetOutput(), nullptr);
    EXPECT_EQ(outputsDestroyed, 0);
    EXPECT_TRUE(hardware->RestoreParkedOutput(output));
    EXPECT_EQ(channel->GetOutput(), output);
    EXPECT_FALSE(hardware->RestoreParkedOutput(output)) << "no longer parked";
    EXPECT_EQ(outputsDestroyed, 0);
}

TEST_F(ParkedOutputTest, AKeptOutputIsDeletedByItsIdentifier)
{
    // Read before the removal, because the last call below needs the identifier when the output
    // itself has already been deleted.
    const QUuid euid = output->GetEUID();
    ASSERT_TRUE(hardware->RemoveOutput(output, true));
    // An identifier that matches no parked output gives false and leaves the parked one alone, as
    // the successful delete on the next line shows.
    EXPECT_FALSE(hardware->DeleteParkedOutput(QUuid::createUuid()));
    EXPECT_TRUE(hardware->DeleteParkedOutput(euid));
    EXPECT_EQ(outputsDestroyed, 1);
    EXPECT_FALSE(hardware->DeleteParkedOutput(euid));
}

TEST_F(ParkedOutputTest, AnOutputNotKeptIsDeletedOnceAfterItsInterfaceLetGo)
{
    EXPECT_TRUE(hardware->RemoveOutput(output, false));
    EXPECT_EQ(outputsDestroyed, 1);
    // The fake interface noted the name "Fan" while letting go, so the output was still alive
    // then. Deleting it before the interface is told would have the interface read freed memory.
    EXPECT_EQ(cart->outputNamesSeen, QStringList{QStringLiteral("Fan")})
        << "the interface read the output before it went";
    EXPECT_EQ(channel->GetOutput(), nullptr);
}

TEST_F(HardwareTest, AParkedOutputWhoseInterfaceIsNotListedStaysParked)
{
    int destroyed = 0;
    // This interface is never added to the manager. Its output can be parked, but restoring looks
    // for a listed interface and finds none, so the call fails without deleting or losing the
    // output.
    FakeNorvaInterface stranger(ZData::Rollerkit, 0);
    stranger.outputsDestroyed = &destroyed;
    stranger.AddOutputChannel(7);
    Zuzer::IOutput* output = stranger.GetOutputs().first();
    const QUuid euid = output->GetEUID();
    ASSERT_TRUE(hardware->RemoveOutput(output, true));
    EXPECT_FALSE(hardware->RestoreParkedOutput(output));
    EXPECT_EQ(destroyed, 0);
    EXPECT_TRUE(hardware->DeleteParkedOutput(euid)) << "it stayed parked";
    EXPECT_EQ(destroyed, 1);
}

// An output of type 5 is refused, where the tests above park one of type 7. A refusal changes
// nothing: the output stays on its channel, and null is answered with false as well.
TEST_F(HardwareTest, OutputsOfOtherTypesAreNeitherParkedNorRestored)
{
    FakeNorvaInterface* hardwareInterface = Add(ZData::Quartz);
    hardwareInterface->AddOutputChannel(5);
    Zuzer::IOutput* output = hardwareInterface->GetOutputs().first();
    EXPECT_FALSE(hardware->RemoveOutput(output, true));
    EXPECT_FALSE(hardware->RestoreParkedOutput(output));
    EXPECT_EQ(hardwareInterface->FindChannelByOutput(output)->GetOutput(), output);
    EXPECT_FALSE(hardware->RemoveOutput(nullptr, true));
}

TEST_F(HardwareTest, ChannelQueriesWalkTheInterfacesInListOrder)
{
    FakeNorvaInterface* first = Add(ZData::Tendril);
    FakeNorvaInterface* second = Add(ZData::Dynamo);
    FakeNorvaSensor* a = first->AddChannelSensor(21130);
    first->AddChannelSensor(1130);
    FakeNorvaSensor* b = second->AddChannelSensor(21130);
    second->AddOutputChannel(5);
    Unattached(21130);

    // One channel from each interface, in the order the interfaces were added. The third sensor
    // with this id is on no channel and so adds nothing to the result.
    EXPECT_EQ(hardware->GetChannelsWithSensorId(21130),
              (Zuzer::InterfaceChannelCollection{first->GetChannel(0), second->GetChannel(0)}));
    EXPECT_EQ(hardware->GetChannelsOfSensor(b), Zuzer::InterfaceChannelCollection{second->GetChannel(0)});
    EXPECT_TRUE(hardware->GetChannelsOfSensor(nullptr).isEmpty());
    // Ids and indexes differ: id 2 is the channel at index 1 of the first interface, and id 0
    // finds nothing.
    EXPECT_EQ(hardware->FindChannelById(2), first->GetChannel(1));
    EXPECT_EQ(hardware->FindChannelById(0), nullptr);

    // The query takes the id by pointer, so it needs variables to point at, and null is a possible
    // argument that gives false.
    const int twice = 21130;
    const int once = 1130;
    EXPECT_TRUE(hardware->HasSeveralChannelSensorsOfId(&twice)) << "the unattached one does not count";
    EXPECT_FALSE(hardware->HasSeveralChannelSensorsOfId(&once));
    EXPECT_FALSE(hardware->HasSeveralChannelSensorsOfId(nullptr));

    EXPECT_FALSE(hardware->HasActiveSpecialChannel());
    // Index 0 of the second interface holds the sensor and index 1 the output of type 5. Enabling
    // that output is what turns the answer to true.
    static_cast<FakeOutput*>(second->GetChannel(1)->GetOutput())->enabled = true;
    EXPECT_TRUE(hardware->HasActiveSpecialChannel());
    (void)a;
}

TEST_F(HardwareTest, AFreeChannelOfAKindIsEnabledEmptyAndNotReservedFirstInListOrder)
{
    // Each row changes one thing about the first channel and says whether it still counts as free.
    // The last three rows show that the id matters by kind: kind 2 is free on id 40 but not on 42,
    // while kind 1 is free on 42.
    const struct
    {
        const char* name;
        int kind;
        int channelId;
        std::function<void(FakeChannel&)> set;
        bool firstIsFree;
    } cases[] = {
        {"free", 3, 1, [](FakeChannel&) {}, true},
        // The interface owns the sensors on its channels.
        {"holds a sensor", 3, 1, [](FakeChannel& c) { c.sensor = new FakeNorvaSensor(21130); }, false},
        {"the hardware reports a sensor", 3, 1, [](FakeChannel& c) { c.detectedSensorId = 1129; }, false},
        {"of another kind", 3, 1, [](FakeChannel& c) { c.channelType = 1; }, false},
        {"disabled", 3, 1, [](FakeChannel& c) { c.enabled = false; }, false},
        {"a classic Quartz channel", 2, 8, [](FakeChannel& c) { c.quartzClassic = true; }, false},
        {"analogue on a high id", 2, 42, [](FakeChannel&) {}, false},
        {"analogue below the high ids", 2, 40, [](FakeChannel&) {}, true},
        {"digital on a high id", 1, 42, [](FakeChannel&) {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the interfaces of the previous row, which would otherwise come first in the list
        // and answer the search.
        hardware->RemoveAllInterfaces();
        FakeChannel* first = Add(ZData::Tendril)->AddChannel(c.channelId, c.kind);
        c.set(*first);
        FakeNorvaInterface* second = Add(ZData::Dynamo);
        // A disabled channel stands before the usable one, so reaching the fallback on id 9 also
        // proves that the search goes on within an interface and does not stop at its first
        // channel.
        second->AddChannel(7, c.kind)->enabled = false;
        FakeChannel* fallback = second->AddChannel(9, c.kind);
        EXPECT_EQ(hardware->FindFreeChannelOfKind(c.kind),
                  static_cast<Zuzer::IInterfaceChannel*>(c.firstIsFree ? first : fallback));
        // With the fallback gone, the answer is the first channel or null. This tells a channel
        // that was really rejected from one that was merely ranked lower.
        fallback->enabled = false;
        EXPECT_EQ(hardware->FindFreeChannelOfKind(c.kind),
                  c.firstIsFree ? static_cast<Zuzer::IInterfaceChannel*>(first) : nullptr);
    }
    // No channel is free of the special kind, whatever its state.
    Add(ZData::Quartz)->AddChannel(3, 5);
    EXPECT_EQ(hardware->FindFreeChannelOfKind(5), nullptr);
}

// A channel takes the value if it is ready and has a value of its own. Passing the same value
// again adds nothing, while a different one is appended.
TEST_F(HardwareTest, AValueIsAttachedOnceToTheReadyChannelsWithAValueOfAListedInterface)
{
    FakeNorvaInterface* hardwareInterface = Add(ZData::Quartz);
    FakeChannel* taking = hardwareInterface->AddChannel(1, 2);
    taking->value = 1.5;
    FakeChannel* withoutValue = hardwareInterface->AddChannel(2, 2);
    FakeChannel* notReady = hardwareInterface->AddChannel(3, 2);
    notReady->value = 2.0;
    notReady->ready = false;
    FakeChannel* negative = hardwareInterface->AddChannel(4, 1);
    // A negative reading is still a value: this channel must be treated like the one holding 1.5.
    negative->value = -0.25;

    // The number needs 41 bits, so cutting it to 32 bits on the way to the channel would show.
    // Three calls with two different numbers leave two attachments, in call order.
    hardware->ApplyChannelValue(hardwareInterface, 0x123456789AB);
    hardware->ApplyChannelValue(hardwareInterface, 0x123456789AB);
    hardware->ApplyChannelValue(hardwareInterface, 7);
    EXPECT_EQ(taking->attachments, (QVector<qint64>{0x123456789AB, 7}));
    EXPECT_EQ(negative->attachments, (QVector<qint64>{0x123456789AB, 7}));
    EXPECT_TRUE(withoutValue->attachments.isEmpty());
    EXPECT_TRUE(notReady->attachments.isEmpty());

    FakeNorvaInterface stranger(ZData::Quartz, 0);
    // Set up like the channel that took the values, with the same kind and a value, so the one
    // reason to pass it over is that its interface is not listed.
    FakeChannel* strange = stranger.AddChannel(1, 2);
    strange->value = 1.0;
    hardware->ApplyChannelValue(&stranger, 5);
    hardware->ApplyChannelValue(nullptr, 5);
    EXPECT_TRUE(strange->attachments.isEmpty()) << "only the manager's own interfaces";
}

TEST_F(HardwareTest, ExportingLoggedDataAsksEachInterfaceOnceUntilOneFails)
{
    FakeNorvaInterface* first = Add(ZData::Rollerkit);
    FakeNorvaInterface* second = Add(ZData::WirelessMotion);
    FakeNorvaSensor* a1 = first->AddChannelSensor(1);
    FakeNorvaSensor* b = second->AddChannelSensor(2);
    FakeNorvaSensor* a2 = first->AddChannelSensor(3);
    TakeLog();
    // Four entries lead to two exports: the first and third sensors share an interface, which is
    // asked once, and the null is skipped. The order follows the first sensor of each interface.
    EXPECT_TRUE(hardware->ExportSensorsLoggedData({a1, b, a2, nullptr}, true));
    EXPECT_EQ(TakeLog(), (QStringList{"1029.ExportLoggedData", "1042.ExportLoggedData"}));

    // When the first interface fails, the answer is false and the second is not asked, so its line
    // is absent from the log.
    first->exportResult = false;
    EXPECT_FALSE(hardware->ExportSensorsLoggedData({a1, b}, true));
    EXPECT_EQ(TakeLog(), QStringList{"1029.ExportLoggedData"});
}

TEST_F(HardwareTest, RefreshingTheTimingTellsEveryInterface)
{
    Add(ZData::Tendril);
    Add(ZData::Granite);
    TakeLog();
    hardware->RefreshSensorTiming();
    EXPECT_EQ(TakeLog(), (QStringList{"3.OnSensorsChanged", "9.OnSensorsChanged"}));
}

enum class Owner
{
    Unattached,
    Nobody,
    Channel
};

struct Sensor33002Case
{
    const char* name;
    Owner owner;
};

class Sensor33002Test : public HardwareTest, public ::testing::WithParamInterface<Sensor33002Case>
{
};

// The manager remembers the sensor with id 33002 without owning it: whoever
// owns it deletes it once, and an orphan is deleted by the manager.
TEST_P(Sensor33002Test, TheRememberedSensorIsDeletedExactlyOnce)
{
    int destroyed = 0;
    FakeNorvaSensor* sensor = nullptr;
    FakeNorvaInterface* hardwareInterface = Add(ZData::Tendril);
    // The three cases differ in who has to delete the sensor. The orphan is put in no list and on
    // no channel, so the note below is the manager's one link to it.
    switch (GetParam().owner) {
    case Owner::Unattached:
        sensor = Unattached(33002, &destroyed);
        break;
    case Owner::Nobody:
        sensor = new FakeNorvaSensor(33002, 0.05, &destroyed, SensorHost());
        break;
    case Owner::Channel:
        sensor = hardwareInterface->AddChannelSensor(33002, 0.05, &destroyed);
        break;
    }
    hardware->Placement().NoteCreatedSensor(sensor);
    EXPECT_EQ(hardware->FindSensorById(33002), sensor);

    // Removing the interfaces deletes the sensor in all three cases, and the manager must then
    // forget it. A pointer kept past this point would be deleted again when the manager is
    // destroyed, raising the counter to 2.
    hardware->RemoveAllInterfaces();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(hardware->FindSensorById(33002), nullptr);
    NorvaHardware::DestroyInstance();
    EXPECT_EQ(destroyed, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, Sensor33002Test,
                         ::testing::Values(Sensor33002Case{"OwnedAsUnattached", Owner::Unattached},
                                           Sensor33002Case{"Orphan", Owner::Nobody},
                                           Sensor33002Case{"OnAChannel", Owner::Channel}),
                         [](const ::testing::TestParamInfo<Sensor33002Case>& info) {
                             // GoogleTest builds the test name from this text and accepts letters,
                             // digits and underscores, so a new case needs a unique name without
                             // spaces.
                             return std::string(info.param.name);
                         });

TEST_F(HardwareTest, ASensorDeletedByItsOwnerIsForgottenEverywhere)
{
    int destroyed = 0;
    FakeNorvaInterface* hardwareInterface = Add(ZData::Tendril);
    FakeNorvaSensor* sensor = hardwareInterface->AddChannelSensor(33002, 0.05, &destroyed);
    FakeNorvaMeasurement* measurement = sensor->AddMeasurement(QStringLiteral("Count"));
    hardware->Placement().NoteCreatedSensor(sensor);
    // The measurement belongs to the sensor, so it is a second way for the manager to hold on to
    // something that goes when the sensor does.
    hardware->GetNorvaTriggerState().SetTriggerMeasurement(measurement);
    hardware->Placement().NoteCreatedSensor(Unattached(1130));

    // The interface deletes its sensor itself, with no call to the manager. Both the remembered
    // sensor and the trigger measurement have to become null all the same, or they would dangle.
    hardwareInterface->ResetInterface();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(hardware->FindSensorById(33002), nullptr);
    EXPECT_EQ(hardware->GetNorvaTriggerState().GetTriggerMeasurement(), nullptr);
    NorvaHardware::DestroyInstance();
    EXPECT_EQ(destroyed, 1);
}

} // namespace
