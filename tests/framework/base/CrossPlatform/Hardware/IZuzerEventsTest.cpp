/*
 * Pins down how the manager's events are laid out in memory, raised and answered. A table pairs
 * each event with its name, address and size, and a walk over it checks that they lie end to end
 * at the start of the object. The other tests subscribe receivers that count their calls, to see
 * what a repeated subscription, a removal during a raise and the manager's destruction do to them,
 * and raise queries with no handler to read the answers their arguments start with.
 */
#include "HardwareFixture.h"

#include "fakes/NullZuzer.h"

#include <cstdint>
#include <functional>

namespace {

// One row of the layout table. The address is untyped because the events take different arguments
// and so share no single member-pointer type.
struct EventMember
{
    const char* name;
    std::function<const void*(const Zuzer::IZuzer&)> address;
    size_t size;
};

// Takes name, address and size from the one member name, so that they cannot disagree. The lambda
// captures nothing and finds the member in whichever object it is given; sizeof works on the
// member without an object, since its operand is not evaluated.
#define ZUZER_EVENT(member)                                                                                  \
    EventMember                                                                                              \
    {                                                                                                        \
#member, [](const Zuzer::IZuzer& z) -> const void* { return &z.member; },                            \
                                                                               sizeof(Zuzer::IZuzer::member) \
    }

// The hardware events in the order every subscriber of the program relies on.
const std::vector<EventMember>& EventsInOrder()
{
    // Built on the first call and shared afterwards. The order of the rows is the expectation
    // itself: two rows swapped here, or two members swapped in the class, make the address check
    // fail.
    static const std::vector<EventMember> events = {
        ZUZER_EVENT(SamplingStopped),
        ZUZER_EVENT(HardwareError),
        ZUZER_EVENT(AllInterfacesRemoved),
        ZUZER_EVENT(SettingsLoaded),
        ZUZER_EVENT(SuspendEnded),
        ZUZER_EVENT(InterfaceSupportQuery),
        ZUZER_EVENT(InterfaceAdded),
        ZUZER_EVENT(InterfaceRemoved),
        ZUZER_EVENT(InterfaceConnected),
        ZUZER_EVENT(InterfaceDisconnected),
        ZUZER_EVENT(InterfaceSubtypeChanged),
        ZUZER_EVENT(SensorAdded),
        ZUZER_EVENT(SensorNeedsPlacement),
        ZUZER_EVENT(SensorRemoved),
        ZUZER_EVENT(SensorPlaced),
        ZUZER_EVENT(SensorConnected),
        ZUZER_EVENT(SensorDisconnected),
        ZUZER_EVENT(SensorTurnedOn),
        ZUZER_EVENT(SensorTurnedOff),
        ZUZER_EVENT(SensorNameChanged),
        ZUZER_EVENT(SensorListChanged),
        ZUZER_EVENT(SensorPeriodAssigned),
        ZUZER_EVENT(SensorPeriodChanged),
        ZUZER_EVENT(SensorConstantChanged),
        ZUZER_EVENT(ProbeChanged),
        ZUZER_EVENT(SensorInUseQuery),
        ZUZER_EVENT(SensorReplaceQuery),
        ZUZER_EVENT(InterfaceQuery),
        ZUZER_EVENT(InterfaceQuery2),
        ZUZER_EVENT(OutputQuery),
        ZUZER_EVENT(VideoSensorAdded),
        ZUZER_EVENT(VideoSensorRemoved),
        ZUZER_EVENT(VideoSensorChanged),
        ZUZER_EVENT(VideoSensorQuery),
        ZUZER_EVENT(VideoSensorConnected),
        ZUZER_EVENT(VideoSensorDisconnected),
        ZUZER_EVENT(VideoSensorEvent1),
        ZUZER_EVENT(VideoSensorEvent2),
        ZUZER_EVENT(VideoSensorEvent3),
        ZUZER_EVENT(MeasurementAdded),
        ZUZER_EVENT(MeasurementRemoved),
        ZUZER_EVENT(MeasurementRestored),
        ZUZER_EVENT(MeasurementEvent1),
        ZUZER_EVENT(MeasurementEvent2),
        ZUZER_EVENT(MeasurementActivated),
        ZUZER_EVENT(MeasurementDeactivated),
        ZUZER_EVENT(MeasurementNameChanged),
        ZUZER_EVENT(MeasurementQuery),
        ZUZER_EVENT(SensorMeasurementsAdding),
        ZUZER_EVENT(SensorMeasurementsAdded),
        ZUZER_EVENT(SensorMeasurementsRemoving),
        ZUZER_EVENT(SensorMeasurementsRemoved),
        ZUZER_EVENT(VideoMeasurementAdded),
        ZUZER_EVENT(VideoMeasurementRemoved),
        ZUZER_EVENT(VideoMeasurementChanged),
        ZUZER_EVENT(ChannelConnected),
        ZUZER_EVENT(ChannelDisconnected),
        ZUZER_EVENT(DigitalInput),
        ZUZER_EVENT(DownloadLoggedDataQuery),
        ZUZER_EVENT(StartLoggedDataRun),
        ZUZER_EVENT(EndLoggedDataRun),
        ZUZER_EVENT(TriggerArmed),
        ZUZER_EVENT(SampleDataReceived),
        ZUZER_EVENT(TriggerCompleted),
        ZUZER_EVENT(BLETimeSync),
        ZUZER_EVENT(ComputerInterfaceRemoved),
        ZUZER_EVENT(CustomTimer1),
        ZUZER_EVENT(CustomTimer2),
        ZUZER_EVENT(CustomTimer3),
        ZUZER_EVENT(ExpansionPortActivated),
        ZUZER_EVENT(ExpansionPortLoaded),
        ZUZER_EVENT(OutputAttached),
        ZUZER_EVENT(OutputDetached),
        ZUZER_EVENT(OutputConnected),
        ZUZER_EVENT(OutputDisconnected),
        ZUZER_EVENT(OutputStateChanged),
        ZUZER_EVENT(OutputNameChanged),
        ZUZER_EVENT(ChannelSensorCleared),
        ZUZER_EVENT(CustomTimer4),
        ZUZER_EVENT(ChannelSwapped),
        ZUZER_EVENT(PolynomialCalibrationChanged),
        ZUZER_EVENT(BatteryStatusChanged),
        ZUZER_EVENT(ConnectAndHarvestDataQuery),
        ZUZER_EVENT(HarvestDataProgress),
    };
    return events;
}

#undef ZUZER_EVENT

TEST(ZuzerEvents, The84EventsComeFirstInTheirFixedOrder)
{
    NullZuzer hardware;
    const auto& events = EventsInOrder();
    // Checked apart from the addresses: a row missing from the end of the table would leave every
    // remaining address right.
    ASSERT_EQ(events.size(), 84u);
    const auto* begin = reinterpret_cast<const char*>(&hardware);
    const auto* end = begin + sizeof(hardware);
    // The events are the first members, one right after the other: only the
    // table of operations comes before them, and no other member between.
    const char* expected = begin + sizeof(void*);
    // The next address is taken from where this event really lies, not from where it was expected,
    // so one gap is reported once instead of for every event after it. With 8-byte pointers the
    // first event is due at offset 8; were it 24 bytes long, the second would be due at 32.
    for (const EventMember& event : events) {
        const auto* at = static_cast<const char*>(event.address(hardware));
        EXPECT_EQ(at, expected) << event.name << " is out of place";
        EXPECT_LT(at, end) << event.name;
        expected = at + event.size;
    }
}

struct Listener : ZEventHandlerHost
{
    void OnStopped(Zuzer::IZuzer&, ZEventArgs&)
    {
        // Counted before the callback runs, which may remove this very receiver. The test for an
        // empty function matters, as calling one throws std::bad_function_call.
        ++calls;
        if (unsubscribe)
            unsubscribe();
    }
    int calls = 0;
    std::function<void()> unsubscribe;
};

TEST(ZuzerEvents, ADoubleSubscriptionDeliversOnceAndAnUnsubscribedReceiverIsSkippedMidRaise)
{
    NullZuzer hardware;
    Listener first;
    Listener second;
    hardware.SamplingStopped.AddHandler(MakeDelegate(&first, &Listener::OnStopped));
    hardware.SamplingStopped.AddHandler(MakeDelegate(&first, &Listener::OnStopped));
    hardware.SamplingStopped.AddHandler(MakeDelegate(&second, &Listener::OnStopped));
    // Runs inside the first receiver's own call: it removes the second, whose turn has not come,
    // and then the receiver being called.
    first.unsubscribe = [&] {
        hardware.SamplingStopped.RemoveHandler(MakeDelegate(&second, &Listener::OnStopped));
        hardware.SamplingStopped.RemoveHandler(MakeDelegate(&first, &Listener::OnStopped));
    };
    ZEventArgs args;
    hardware.SamplingStopped.Raise(hardware, args);
    // By now no handler is left. Had the repeated AddHandler kept a registration that the removal
    // missed, first.calls would go above 1 here.
    hardware.SamplingStopped.Raise(hardware, args);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0) << "removed during the raise, before its turn";
}

TEST_F(HardwareTest, DestroyingTheManagerLeavesItsSubscribersWithoutRegistrations)
{
    // The counter outlives the manager, so registrations left in it would refer to events that no
    // longer exist. The three handlers have three different signatures, and each must be dropped.
    EventCounter counter;
    hardware->SamplingStopped.AddHandler(MakeDelegate(&counter, &EventCounter::OnPlain));
    hardware->TriggerCompleted.AddHandler(MakeDelegate(&counter, &EventCounter::OnInt));
    hardware->SuspendEnded.AddHandler(MakeDelegate(&counter, &EventCounter::OnZuzer));
    EXPECT_EQ(counter.GetRegisteredEventCount(), 3);
    NorvaHardware::DestroyInstance();
    EXPECT_EQ(counter.GetRegisteredEventCount(), 0);
}

TEST_F(HardwareTest, QueriesWithoutSubscribersKeepTheirPresetAnswers)
{
    // Everything is supported but the computer's own sensors.
    EXPECT_FALSE(hardware->IsInterfaceTypeSupported(ZData::OnBoard));
    for (int type :
         {int(ZData::Tendril), int(ZData::Granite), int(ZData::WirelessHeartRate), int(ZData::Rollerkit)})
        EXPECT_TRUE(hardware->IsInterfaceTypeSupported(type)) << type;

    // Starts as true, so that the false below shows that the call wrote it.
    bool asked = true;
    EXPECT_TRUE(hardware->ConnectAndHarvestQuery(nullptr, true, &asked)) << "connect";
    EXPECT_FALSE(asked);

    // The arguments carry the answer: whoever raises a query reads back what the handlers left in
    // it, so with no handler the constructed values decide. The null subject is enough here, as
    // this test adds no handler that would read it.
    Zuzer::ConnectAndHarvestDataQueryEventArgs harvest(nullptr);
    hardware->ConnectAndHarvestDataQuery.Raise(*hardware, harvest);
    EXPECT_TRUE(harvest.GetConnect());
    EXPECT_FALSE(harvest.GetHarvest());
    EXPECT_FALSE(harvest.GetCancel());
    Zuzer::MeasurementQueryEventArgs restore(nullptr);
    hardware->MeasurementQuery.Raise(*hardware, restore);
    EXPECT_TRUE(restore.GetAnswer());
    Zuzer::OutputQueryEventArgs output(nullptr);
    hardware->OutputQuery.Raise(*hardware, output);
    EXPECT_TRUE(output.GetAnswer());
    Zuzer::DownloadLoggedDataQueryArgs download;
    hardware->DownloadLoggedDataQuery.Raise(*hardware, download);
    EXPECT_FALSE(download.mDownloadData);
    EXPECT_FALSE(download.mSecondAnswer);
    // Nothing holds a sensor nobody asked about, and a detected sensor may
    // replace the configured one.
    Zuzer::SensorQueryEventArgs inUse(nullptr);
    hardware->SensorInUseQuery.Raise(*hardware, inUse);
    EXPECT_TRUE(inUse.GetAnswer()) << "may be removed";
    Zuzer::SensorQueryEventArgs replace(nullptr);
    hardware->SensorReplaceQuery.Raise(*hardware, replace);
    EXPECT_TRUE(replace.GetAnswer());
}

} // namespace
