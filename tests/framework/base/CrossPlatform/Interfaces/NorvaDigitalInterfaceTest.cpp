// The digital event interface: the custom-timer sensor it makes once, edges
// reaching both the channel's sensor and the timers, timer availability, and
// the saved "EventList" of each timer.
#include "HardwareFixture.h"

#include "Hardware/Macros/Timer/NorvaMacroCustomTimer.h"
#include "Hardware/NorvaDigitalEvent.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareInterfaces/ICustomTimer.h"
#include "Interfaces/NorvaDigitalInterface.h"
#include "Interfaces/TrellisDigitalInterface.h"
#include "SensorModelFixture.h"
#include "fakes/FakeNorvaInterface.h"
#include "fakes/ScopedDatasheetSet.h"

#include <QDomDocument>

namespace {

// Records sensors in the order they are announced. One announced twice would appear twice, so the
// size of the list counts announcements.
struct DigitalSensorEvents : ZEventHandlerHost
{
    void OnSensor(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args) { sensors.push_back(args.GetSensor()); }
    std::vector<Zuzer::ISensor*> sensors;
};

// Two digital channels (IDs 0 and 1) of a motion adapter's port on the
// manager's digital adapter, and a digital event interface of our own.
class DigitalEventsTest : public HardwareTest
{
protected:
    // An ASSERT that fails here keeps the test body from running, so the tests use the adapter
    // without checking it again. The base SetUp comes first because the lines after it go through
    // hardware.
    void SetUp() override
    {
        HardwareTest::SetUp();
        NorvaSensor::RegisterCreator(nullptr);
        TrellisDigitalInterface::RegisterCreator(nullptr);
        adapter = dynamic_cast<TrellisDigitalInterface*>(hardware->Roster().GetDigitalAdapterInterface(true));
        ASSERT_NE(adapter, nullptr);
        // Placing the adapter sensor at position 0 puts the motion adapter behind Channel(0) and
        // Channel(1), which every test here relies on.
        ASSERT_TRUE(adapter->AddDigitalSensor(&adapterSensor, 0));
        // Connected after the adapter is set up, so the list starts empty and holds only what a
        // test itself causes to be announced.
        hardware->SensorAdded.AddHandler(MakeDelegate(&added, &DigitalSensorEvents::OnSensor));
    }
    // Fixture members are destroyed only after TearDown has returned. The interface is therefore
    // released by hand, so that it goes before the base class takes its part down and not after.
    void TearDown() override
    {
        events.reset();
        HardwareTest::TearDown();
    }
    NorvaInterfaceChannel* Channel(int index) { return adapter->GetChannel(index); }
    // A sensor of the fixture's datasheets, made by the manager.
    NorvaSensor* Make(int sensorId)
    {
        // Gives null both when no sensor was made and when it is of another class, so callers
        // check the result before using it.
        return dynamic_cast<NorvaSensor*>(hardware->Placement().CreateSensorById(sensorId));
    }
    // The caller supplies the document and keeps it for as long as it walks the returned element,
    // whose nodes belong to that document.
    QDomElement Saved(QDomDocument& document)
    {
        QDomElement element = document.createElement(QStringLiteral("Interface"));
        document.appendChild(element);
        events->Save(element);
        return element;
    }

    // Declared ahead of the members below, so the datasheet set is built before them and destroyed
    // after them.
    ScopedDatasheetSet set{QStringLiteral(KINETRA_FIXTURES_DIR "/DigitalEvents")};
    FakeNorvaSensor adapterSensor{1129, 0.001};
    // Borrowed from the manager's roster in SetUp; the fixture never deletes it.
    TrellisDigitalInterface* adapter = nullptr;
    DigitalSensorEvents added;
    // The initializer runs while the fixture is constructed, before SetUp, so Host() has to be
    // usable by then.
    std::unique_ptr<NorvaDigitalInterface> events = std::make_unique<NorvaDigitalInterface>(Host());
};

} // namespace

// Two timers share one sensor. The first is then given a start and a stop test, and three edges
// are sent in by hand to check which pair of edges it measures.
TEST_F(DigitalEventsTest, TheFirstTimerMakesTheSensorOnceAndEdgesReachIt)
{
    // No name is passed, so this timer ends up with the numbered default checked below, while the
    // second keeps the name it is given.
    Zuzer::ICustomTimer* first = events->AddCustomTimer(QString());
    ASSERT_NE(first, nullptr);
    Zuzer::ICustomTimer* second = events->AddCustomTimer(QStringLiteral("Gate to gate"));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(events->GetCustomTimerSensor(), nullptr);
    EXPECT_EQ(events->GetCustomTimerSensor()->GetSensorId(), 21000);
    EXPECT_EQ(added.sensors.size(), 1u) << "one sensor for every timer";
    EXPECT_EQ(first->GetMeasurement()->GetName(), QStringLiteral("Custom Timer #1"));
    EXPECT_EQ(second->GetMeasurement()->GetName(), QStringLiteral("Gate to gate"));
    EXPECT_EQ(events->ListCustomTimers().size(), 2);

    // From an edge on the first channel to one on the second: neither
    // channel has a sensor of its own.
    ASSERT_TRUE(first->AddTest(Channel(0), 1));
    // The tests are ordered: the first added starts the timing and the second ends it. Swapping
    // the two calls would make the same edges measure from 1.0 to 1.25.
    ASSERT_TRUE(first->AddTest(Channel(1), 1));
    EXPECT_TRUE(events->IsChannelInUse(Channel(1)));
    EXPECT_FALSE(events->IsChannelInUse(Channel(2)));
    auto* sensor = dynamic_cast<NorvaSensor*>(events->GetCustomTimerSensor());
    for (const auto& measurement : sensor->GetAllMeasurements())
        measurement->ConfigureSampleBuffer(NorvaHardware::kSampleBufferPairs, true);
    // Reset before the listener is attached, so the listener sees only the pairs that the edges
    // below produce.
    sensor->ResetMeasurements();
    PairListener times(*dynamic_cast<NorvaMeasurement*>(first->GetMeasurement()));
    // The edge at 1.0 is on the stop channel before anything has started, so it yields nothing.
    // The edge at 1.25 on channel 0 starts the timer and the one at 1.75 on channel 1 stops it:
    // one value, 1.75 - 1.25 = 0.5, stamped with the time of the closing edge.
    for (const NorvaDigitalEvent& event :
         {NorvaDigitalEvent{1.0, 0, Channel(1), 1}, NorvaDigitalEvent{1.25, 0, Channel(0), 1},
          NorvaDigitalEvent{1.75, 0, Channel(1), 1}})
        events->AddEvent(event);
    EXPECT_EQ(times.times, (std::vector<double>{1.75}));
    EXPECT_EQ(times.values, (std::vector<double>{0.5}));
}

// Availability is brought up to date by UpdateCustomTimerAvailability, so each change of state is
// followed by that call before the timer is asked.
TEST_F(DigitalEventsTest, ATimerOnAnUnpluggedChannelIsUnavailableUntilItReturns)
{
    Zuzer::ICustomTimer* timer = events->AddCustomTimer(QString());
    ASSERT_TRUE(timer->AddTest(Channel(0), 1));
    Channel(0)->SetManualChoice(false);
    events->UpdateCustomTimerAvailability();
    EXPECT_FALSE(timer->IsMeasurementAvailable());
    Channel(0)->SetManualChoice(true);
    events->UpdateCustomTimerAvailability();
    EXPECT_TRUE(timer->IsMeasurementAvailable());
    // An adapter interface without its first adapter is not connected.
    adapter->ClearSensorEntry(&adapterSensor);
    // Channel 0 still has its manual choice set from the step before, so only the missing adapter
    // sensor can make the timer unavailable now.
    events->UpdateCustomTimerAvailability();
    EXPECT_FALSE(timer->IsMeasurementAvailable());
}

// One timer with two tests and one with none are saved, loaded into a new interface, and then
// loaded into that same interface a second time.
TEST_F(DigitalEventsTest, TheEventListsRoundTripAndAReloadKeepsTheSensor)
{
    Zuzer::ICustomTimer* timer = events->AddCustomTimer(QStringLiteral("Pendulum"));
    ASSERT_TRUE(timer->AddTest(Channel(1), 1));
    ASSERT_TRUE(timer->AddTest(Channel(1), 2));
    // Has no tests on purpose: it gets no list when saved, and that makes the later Load answer
    // false.
    events->AddCustomTimer(QStringLiteral("Unused"));
    QDomDocument document;
    const QDomElement saved = Saved(document);
    EXPECT_EQ(saved.attribute(QStringLiteral("Type")), QStringLiteral("15"));
    const QDomNodeList lists = saved.elementsByTagName(QStringLiteral("EventList"));
    ASSERT_EQ(lists.size(), 1) << "only a timer with events has a list";
    const QDomElement event = lists.at(0).firstChildElement(QStringLiteral("Event"));
    // Both attributes read 1 but from different sources: EventType is the kind passed to AddTest,
    // Index the position of the channel.
    EXPECT_EQ(event.attribute(QStringLiteral("EventType")), QStringLiteral("1"));
    EXPECT_EQ(event.attribute(QStringLiteral("Index")), QStringLiteral("1"));

    // The new interface is built before the assignment destroys the old one. The timer pointer
    // from above is not used past this point; the channels belong to the adapter and carry on.
    events = std::make_unique<NorvaDigitalInterface>(Host());
    // False here does not mean that nothing was read: both timers are present afterwards, the one
    // without a list included.
    EXPECT_FALSE(events->Load(saved)) << "the unused timer has no list";
    const QVector<Zuzer::ICustomTimer*> loaded = events->ListCustomTimers();
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded[0]->GetMeasurement()->GetName(), QStringLiteral("Pendulum"));
    ASSERT_EQ(loaded[0]->GetTestCount(), 2);
    Zuzer::IInterfaceChannel* channel = nullptr;
    int kind = 0;
    // Index 1 is the second test, the one of kind 2, so the order of the events survives the round
    // trip as well as their number.
    ASSERT_TRUE(loaded[0]->GetTest(1, &channel, &kind));
    EXPECT_EQ(channel, Channel(1));
    EXPECT_EQ(kind, 2);
    EXPECT_TRUE(Channel(1)->GetCustomTimers().contains(loaded[0]));

    // Loaded again: the same sensor, the timers read once more in place of
    // the ones it had.
    INorvaSensor* sensor = events->GetCustomTimerSensor();
    events->Load(saved);
    EXPECT_EQ(events->GetCustomTimerSensor(), sensor);
    EXPECT_EQ(events->ListCustomTimers().size(), 2);
    // Channel 1 has been used by three successive timers: the original, the one from the first
    // load and the one from the second. Only the last may still be registered, and it counts once
    // although it has two tests there.
    EXPECT_EQ(Channel(1)->GetCustomTimers().size(), 1) << "the channel forgot the replaced timer";
}

// Of the three events the middle one names channel 77, which does not exist. It is skipped and
// turns the result false, and the event after it is still read, so the timer has two tests.
TEST_F(DigitalEventsTest, AnEventOnAnUnknownChannelFailsTheLoadButKeepsTheRest)
{
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral(
        "<Interface Type=\"15\"><Channel Index=\"0\"><Sensor ID=\"21000\" Name=\"Timers\">"
        "<Measurement ID=\"0\" Name=\"Lap\"><EventList><Event EventType=\"1\" Index=\"0\"/>"
        "<Event EventType=\"1\" Index=\"77\"/><Event EventType=\"2\" Index=\"1\"/></EventList></Measurement>"
        "</Sensor></Channel></Interface>")));
    EXPECT_FALSE(events->Load(document.documentElement()));
    const QVector<Zuzer::ICustomTimer*> timers = events->ListCustomTimers();
    ASSERT_EQ(timers.size(), 1);
    ASSERT_EQ(timers[0]->GetTestCount(), 2);
    Zuzer::IInterfaceChannel* channel = nullptr;
    // The third event has moved up to index 1, since the skipped one leaves no gap. Null is passed
    // for the kind, which is not wanted here.
    timers[0]->GetTest(1, &channel, nullptr);
    EXPECT_EQ(channel, Channel(1));

    // A missing Channel element fails the load, while a channel without a Sensor is a valid state
    // with no timers: the load succeeds and no timer sensor is made.
    NorvaDigitalInterface empty;
    QDomDocument noChannel;
    noChannel.setContent(QStringLiteral("<Interface Type=\"15\"/>"));
    EXPECT_FALSE(empty.Load(noChannel.documentElement()));
    QDomDocument noSensor;
    noSensor.setContent(QStringLiteral("<Interface Type=\"15\"><Channel Index=\"0\"/></Interface>"));
    EXPECT_TRUE(empty.Load(noSensor.documentElement()));
    EXPECT_EQ(empty.GetCustomTimerSensor(), nullptr);
}

// Counting and timing are separate answers. Id 21022 is counted but does not make timing
// available, whereas 22016 does both and 1234 is not counted at all.
TEST_F(DigitalEventsTest, TimerGatesAreCountedAndTimingNeedsATimingSensor)
{
    const struct
    {
        // The ids detected on channels 0 and 1, with 0 for none, followed by the two answers
        // expected for that pair.
        int first;
        int second;
        bool timing;
        int timers;
    } cases[] = {{0, 0, false, 0},        {21022, 0, false, 1},   {22016, 0, true, 1},
                 {22133, 22020, true, 2}, {1234, 22128, true, 1}, {21022, 21022, false, 2}};
    for (const auto& c : cases) {
        // Both ids are written on every pass, so nothing carries over from the row before.
        Channel(0)->SetDetectedSensorId(c.first);
        Channel(1)->SetDetectedSensorId(c.second);
        EXPECT_EQ(events->IsDigitalTimingAvailable(), c.timing) << c.first << " / " << c.second;
        EXPECT_EQ(events->CountTimerChannels(), c.timers) << c.first << " / " << c.second;
    }

    // A sensor of the timing group on a channel makes timing available too.
    Channel(0)->SetDetectedSensorId(0);
    Channel(1)->SetDetectedSensorId(0);
    // With both ids back at 0, the table's first row has shown that timing is unavailable, so the
    // answer below can come only from the attached sensor.
    NorvaSensor* gate = Make(9216);
    ASSERT_NE(gate, nullptr);
    gate->SetInterface(adapter);
    ASSERT_TRUE(adapter->AttachSensor(gate, {Channel(1)}));
    EXPECT_TRUE(events->IsDigitalTimingAvailable());

    // One interface's count: only its Classic digital channels, and with the
    // adapter, the gates on the inputs of a motion adapter it carries.
    FakeNorvaInterface link(ZData::Dynamo, 0);
    // Channels 5 and 6 carry the same id but only channel 5 is of the Classic digital type, so the
    // count without the adapter is 1. The two inputs set below add 2 when the adapter is included,
    // which gives 3.
    link.AddChannel(5, NorvaInterfaceChannel::ClassicDigital)->detectedSensorId = 22016;
    link.AddChannel(6, 0)->detectedSensorId = 22016;
    FakeNorvaSensor* motionAdapter = link.AddChannelSensor(1129);
    ASSERT_TRUE(adapter->AddDigitalSensor(motionAdapter, 2));
    const Zuzer::InterfaceChannelCollection inputs = adapter->GetAdapterChannels(motionAdapter);
    ASSERT_EQ(inputs.size(), 2);
    dynamic_cast<NorvaInterfaceChannel*>(inputs[0])->SetDetectedSensorId(21022);
    dynamic_cast<NorvaInterfaceChannel*>(inputs[1])->SetDetectedSensorId(22020);
    EXPECT_EQ(events->CountTimerChannels(&link, false), 1);
    EXPECT_EQ(events->CountTimerChannels(&link, true), 3);
    EXPECT_EQ(events->CountTimerChannels(nullptr, true), 0);
    // The motion adapter comes from link, which is local and ends with this test, while the
    // adapter interface lives on into the teardown. Its entry is cleared while the sensor still
    // exists.
    adapter->ClearSensorEntry(motionAdapter);
}

// The custom timer is made first so that its sensor exists and could turn up in the list; without
// it the last check would prove little.
TEST_F(DigitalEventsTest, DigitalSensorsAreCountersAndPhotogateTimersButNotTheTimers)
{
    ASSERT_NE(events->AddCustomTimer(QString()), nullptr);
    NorvaSensor* counter = Make(9217);
    NorvaSensor* gate = Make(9216);
    ASSERT_NE(counter, nullptr);
    ASSERT_NE(gate, nullptr);
    auto* photogateTimer = new FakeNorvaSensor(266);
    photogateTimer->photogateTimer = true;
    // The list type is spelled out because the pointers are of different classes, and a plain
    // braced list could not deduce one.
    for (INorvaSensor* sensor : std::initializer_list<INorvaSensor*>{counter, gate, photogateTimer})
        hardware->Placement().RegisterSensor(sensor);
    // Registered a second time to show that the counter is still listed once.
    hardware->Placement().RegisterSensor(counter);

    const QVector<Zuzer::ISensor*> digital = events->ListDigitalSensors();
    EXPECT_EQ(digital.count(counter), 1) << "a counter, once";
    EXPECT_EQ(digital.count(photogateTimer), 1);
    EXPECT_FALSE(digital.contains(gate)) << "neither counter nor photogate timer";
    EXPECT_FALSE(digital.contains(events->GetCustomTimerSensor()));
}

// With true as its second argument, RemoveCustomTimer keeps the timer in the list and marks its
// measurement internal; ShowCustomTimer clears that mark again.
TEST_F(DigitalEventsTest, AHiddenTimerIsShownAgain)
{
    Zuzer::ICustomTimer* timer = events->AddCustomTimer(QStringLiteral("Lap"));
    ASSERT_NE(timer, nullptr);
    auto* measurement = dynamic_cast<NorvaMeasurement*>(timer->GetMeasurement());
    ASSERT_TRUE(events->RemoveCustomTimer(timer, true));
    ASSERT_EQ(events->ListCustomTimers().size(), 1) << "hidden, not removed";
    EXPECT_TRUE(measurement->IsInternal());
    EXPECT_TRUE(events->ShowCustomTimer(timer));
    EXPECT_FALSE(measurement->IsInternal());
    EXPECT_FALSE(events->ShowCustomTimer(nullptr));
    // This interface has no timers of its own, so it refuses one that belongs to another
    // interface.
    NorvaDigitalInterface withoutTimers;
    EXPECT_FALSE(withoutTimers.ShowCustomTimer(timer));
}
