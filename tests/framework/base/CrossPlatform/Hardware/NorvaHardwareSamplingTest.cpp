/*
 * Runs sampling on fake interfaces and checks which calls they receive, in what order, and with
 * which start codes. StartSampling prepares the interfaces before it starts them, and a failure on
 * the way stops them all. The trigger tests step a run by hand with Run().Poll(), while the fake
 * device reports its trigger from inside that poll; a completed frame then restarts or ends the
 * run. Many checks compare TakeLog, which returns the calls since it was last asked, each led by
 * the interface's type number.
 */
#include "HardwareFixture.h"

#include "support/MessageCapture.h"

#include <QDateTime>

namespace {

using Zuzer::ZuzerError::FailedToStartSampling;
using Zuzer::ZuzerError::Ok;

TEST_F(HardwareTest, StartSamplingConfiguresThenStartsEveryConnectedInterfaceAdapterFirst)
{
    FakeNorvaInterface* first = Add(ZData::Granite);
    FakeNorvaInterface* away = Add(ZData::DigitalFunctionGenerator);
    away->connected = false;
    FakeNorvaInterface* adapter =
        dynamic_cast<FakeNorvaInterface*>(hardware->Roster().GetDigitalAdapterInterface(false));
    ASSERT_NE(adapter, nullptr);
    adapter->connected = false;
    TakeLog();

    EXPECT_EQ(hardware->StartSampling(false), Ok);
    EXPECT_TRUE(hardware->IsSampling());
    // Number 1 is the digital adapter, prepared first although it is disconnected, but not
    // started. The connected Granite, 9, gets both calls, and the disconnected function generator,
    // 11, gets neither.
    EXPECT_EQ(TakeLog(), (QStringList{"1.PrepareSampling", "9.PrepareSampling", "9.StartSampling"}));
    EXPECT_EQ(first->startCodes, std::vector<int>{INorvaInterface::kNoStartCode});
    EXPECT_TRUE(away->startCodes.empty());

    EventCounter counter;
    hardware->SamplingStopped.AddHandler(MakeDelegate(&counter, &EventCounter::OnPlain));
    EXPECT_EQ(hardware->StopSampling(false, false), Ok);
    EXPECT_EQ(counter.plain, 0);
    // Stopping does not ask for a connection: 11 was never started and is stopped all the same,
    // while the adapter gets no call.
    EXPECT_EQ(TakeLog(), (QStringList{"9.StopSampling", "11.StopSampling"}));
    // The first argument decides whether SamplingStopped is raised: false gave no event above,
    // true gives one here, although the run has already ended.
    EXPECT_EQ(hardware->StopSampling(true, false), Ok);
    EXPECT_EQ(counter.plain, 1);
    EXPECT_FALSE(hardware->IsSampling());
}

// The two failing fields are indexes into the test's three interfaces, 0 to 2; -1 matches none of
// them, so that step succeeds everywhere.
struct SamplingFailureCase
{
    const char* name;
    int failingPrepare;
    int failingStart;
    QStringList expectedLog;
};

class StartFailureTest : public HardwareTest, public ::testing::WithParamInterface<SamplingFailureCase>
{
};

TEST_P(StartFailureTest, AFailurePartwayAnswers5AndLeavesEveryInterfaceStopped)
{
    const SamplingFailureCase& c = GetParam();
    // A braced list is evaluated from left to right, so the interfaces are added as types 3, 4 and
    // 5, the order that the expected logs rely on.
    FakeNorvaInterface* interfaces[] = {Add(ZData::Tendril), Add(ZData::Dynamo), Add(ZData::Roamer)};
    for (int i = 0; i < 3; ++i) {
        interfaces[i]->prepareResult = i != c.failingPrepare;
        interfaces[i]->startResult = i != c.failingStart;
    }
    TakeLog();
    EXPECT_EQ(hardware->StartSampling(false), FailedToStartSampling);
    EXPECT_FALSE(hardware->IsSampling());
    EXPECT_EQ(TakeLog(), c.expectedLog);
}

// A failure ends its step at once, but the stop reaches all three interfaces. When the second
// configuration fails, 5 is never prepared and nothing is started, yet 3, 4 and 5 are each
// stopped.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartFailureTest,
    ::testing::Values(SamplingFailureCase{"SecondConfigurationFails",
                                  1,
                                  -1,
                                  {"3.PrepareSampling", "4.PrepareSampling", "3.StopSampling",
                                   "4.StopSampling", "5.StopSampling"}},
                      SamplingFailureCase{"FirstStartFails",
                                  -1,
                                  0,
                                  {"3.PrepareSampling", "4.PrepareSampling", "5.PrepareSampling",
                                   "3.StartSampling", "3.StopSampling", "4.StopSampling", "5.StopSampling"}},
                      SamplingFailureCase{"LastStartFails",
                                  -1,
                                  2,
                                  {"3.PrepareSampling", "4.PrepareSampling", "5.PrepareSampling",
                                   "3.StartSampling", "4.StartSampling", "5.StartSampling", "3.StopSampling",
                                   "4.StopSampling", "5.StopSampling"}}),
    [](const ::testing::TestParamInfo<SamplingFailureCase>& info) { return std::string(info.param.name); });

// One interface of a start schedule: its type, its link, and the code it
// must receive (relative to the bus frame it reads, when it has one).
struct Member
{
    int type;
    // Usb has a bus frame that can be read and UsbUnreadable has a driver without one.
    // WirelessLink has a driver and a frame but is also listed as a wireless link, and
    // WirelessDriver has no USB driver and goes by the clock.
    enum Link
    {
        None,
        Usb,
        UsbUnreadable,
        WirelessLink,
        WirelessDriver
    } link;
    // Used for Usb and WirelessLink only; the other rows carry 0 here.
    int frame;
    int expectedCode;
};

struct ScheduleCase
{
    const char* name;
    std::vector<Member> members;
    // How far after the StartSampling call the run's start time must lie; 0 means that the run
    // begins at once.
    qint64 expectedLeadMs;
};

class StartScheduleTest : public HardwareTest, public ::testing::WithParamInterface<ScheduleCase>
{
};

TEST_P(StartScheduleTest, SynchronisedInterfacesBeginTogetherAfterTheirLeadTime)
{
    const ScheduleCase& c = GetParam();
    std::vector<FakeNorvaInterface*> interfaces;
    // Each driver gets a number of its own, so no two interfaces share an entry in usbTiming; a
    // WirelessDriver member uses up a second number for its BLE driver.
    int handle = 0;
    for (const Member& member : c.members) {
        FakeNorvaInterface* hardwareInterface = Add(member.type);
        ASSERT_NE(hardwareInterface, nullptr);
        UsbDriver* usb = FakeDriverHandle<UsbDriver>(++handle);
        switch (member.link) {
        case Member::None:
            break;
        case Member::Usb:
            hardwareInterface->usbDriver = usb;
            usbTiming.frames.insert(usb, member.frame);
            break;
        case Member::UsbUnreadable:
            // No frame is entered for this driver, and the missing entry is what makes it
            // unreadable.
            hardwareInterface->usbDriver = usb;
            break;
        case Member::WirelessLink:
            hardwareInterface->usbDriver = usb;
            usbTiming.frames.insert(usb, member.frame);
            usbTiming.wirelessLinks.append(usb);
            break;
        case Member::WirelessDriver:
            hardwareInterface->bleDriver = FakeDriverHandle<NorvaBLEDriver>(++handle);
            break;
        }
        interfaces.push_back(hardwareInterface);
    }
    // The wireless sensors count in milliseconds of the monotonic clock.
    const int clockCode = int(quint32(hardware->GetNowMs()) & 0x7FF);

    // The start time is a wall clock time, which the fake clock does not control, so it is
    // bracketed. With a lead of 140 ms it must lie between before + 140 and after + 140.
    const QDateTime before = QDateTime::currentDateTime();
    ASSERT_EQ(hardware->StartSampling(false), Ok);
    const QDateTime after = QDateTime::currentDateTime();

    for (size_t i = 0; i < interfaces.size(); ++i) {
        const Member& member = c.members[i];
        int expected = member.expectedCode;
        // The table holds only the lead for these members; the clock part is known only now.
        if (member.link == Member::WirelessDriver)
            expected += clockCode;
        // Exactly one start is required, and the check also guards the index on the next line.
        ASSERT_EQ(interfaces[i]->startCodes.size(), 1u);
        EXPECT_EQ(interfaces[i]->startCodes[0], expected) << "interface " << i;
    }
    EXPECT_GE(hardware->GetStartTime(), before.addMSecs(c.expectedLeadMs));
    EXPECT_LE(hardware->GetStartTime(), after.addMSecs(c.expectedLeadMs));
}

constexpr int kNone = INorvaInterface::kNoStartCode;

// A code is the interface's own frame plus the lead of the whole run, and the member needing the
// longest lead sets it: 70 for a Dynamo, 140 with a Tendril, 240 with a wireless Rollerkit. In the
// first case the Tendril gets 100 + 140 = 240; the Dynamo's frame 2100 wraps to 2100 - 2048 = 52
// and gives 52 + 140 = 192. A Tendril with an unreadable frame gets no code but still lengthens
// the lead beside a readable Dynamo, hence 30 + 140 = 170. Over the wireless link Skytether2 adds
// nothing, so the Dynamo gets 10 + 70 = 80.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartScheduleTest,
    ::testing::Values(
        ScheduleCase{"TwoUsbInterfaces",
                     {{ZData::Tendril, Member::Usb, 100, 240}, {ZData::Dynamo, Member::Usb, 2100, 52 + 140}},
                     140},
        ScheduleCase{"LoneQuartzStartsAtOnce", {{ZData::Quartz, Member::Usb, 500, kNone}}, 0},
        ScheduleCase{"LoneTendrilStartsAtOnce", {{ZData::Tendril, Member::Usb, 500, kNone}}, 0},
        ScheduleCase{"LoneDynamoStillWaitsItsLead", {{ZData::Dynamo, Member::Usb, 500, 570}}, 70},
        // User-space USB on Linux cannot read the bus frame: the interfaces
        // get no code, begin at once, and so does the run.
        ScheduleCase{"UnreadableFramesStartAtOnce",
                     {{ZData::Tendril, Member::UsbUnreadable, 0, kNone},
                      {ZData::Dynamo, Member::UsbUnreadable, 0, kNone}},
                     0},
        ScheduleCase{
            "AnUnreadableFrameBesideAReadableOne",
            {{ZData::Tendril, Member::UsbUnreadable, 0, kNone}, {ZData::Dynamo, Member::Usb, 30, 170}},
            140},
        ScheduleCase{
            "OverTheWirelessLinkNoCode",
            {{ZData::Skytether2, Member::WirelessLink, 7, kNone}, {ZData::Dynamo, Member::Usb, 10, 80}},
            70},
        ScheduleCase{
            "WirelessSensorCountsMilliseconds",
            {{ZData::Rollerkit, Member::WirelessDriver, 0, 240}, {ZData::Dynamo, Member::Usb, 9, 249}},
            240},
        ScheduleCase{"UnsynchronisedInterfaceKeepsTheOthersCodes",
                     {{ZData::OhausBalance, Member::None, 0, kNone}, {ZData::Dynamo, Member::Usb, 30, 100}},
                     70}),
    [](const ::testing::TestParamInfo<ScheduleCase>& info) { return std::string(info.param.name); });

TEST_F(HardwareTest, RunPreparationSizesEveryBufferAndArmsTheTriggerOnlyWithAMeasurement)
{
    FakeNorvaInterface* hardwareInterface = Add(ZData::Tendril);
    FakeNorvaSensor* onChannel = hardwareInterface->AddChannelSensor(21130);
    FakeNorvaMeasurement* position = onChannel->AddMeasurement(QStringLiteral("Position"));
    FakeNorvaSensor* loose = Unattached(1130);
    FakeNorvaMeasurement* force = loose->AddMeasurement(QStringLiteral("Force"));
    // Called for its effect: the digital events fake must exist before a sensor can be put on it.
    hardware->GetDigitalEventInterface();
    ASSERT_NE(digitalEvents, nullptr);
    digitalEvents->sensor = std::make_unique<FakeNorvaSensor>(21000);
    FakeNorvaMeasurement* timer = digitalEvents->sensor->AddMeasurement(QStringLiteral("Custom Timer #1"));

    EventCounter counter;
    hardware->TriggerArmed.AddHandler(MakeDelegate(&counter, &EventCounter::OnInt));
    ASSERT_EQ(hardware->StartSampling(false), Ok);
    // The three measurements live in different places: on an interface's channel, on an unattached
    // sensor and on the digital events interface. Preparation has to reach each of them.
    for (FakeNorvaMeasurement* measurement : {position, force, timer}) {
        EXPECT_EQ(measurement->bufferCapacity, 16384);
        EXPECT_TRUE(measurement->directOutput);
    }
    EXPECT_EQ(digitalEvents->sensor->resetCount, 1);
    EXPECT_EQ(counter.intEvents, 0);

    // The trigger is set between two runs, so the single arming counted below belongs to the next
    // start.
    hardware->StopSampling(false, false);
    hardware->GetNorvaTriggerState().SetTriggerMeasurement(position);
    ASSERT_EQ(hardware->StartSampling(false), Ok);
    EXPECT_FALSE(position->directOutput) << "a trigger keeps a pre-trigger ring";
    EXPECT_EQ(counter.intEvents, 1);
    EXPECT_EQ(counter.lastInt, 0);
}

// A run with a device trigger: one channel sensor with two measurements, one
// of them switched off, and a second sensor that must also finish its frame.
class TriggerTest : public HardwareTest
{
protected:
    void SetUp() override
    {
        // The base class must go first, because Add needs the manager that it sets up.
        HardwareTest::SetUp();
        hardwareInterface = Add(ZData::Tendril);
        // The sensors differ in sample period, 0.05 s here and 0.5 s for the second; the slower
        // one sets how long a silent sensor can hold a frame.
        first = hardwareInterface->AddChannelSensor(21130, 0.05);
        position = first->AddMeasurement(QStringLiteral("Position"));
        hidden = first->AddMeasurement(QStringLiteral("Hidden"));
        hidden->switchedOn = false;
        second = hardwareInterface->AddChannelSensor(21130, 0.5);
        velocity = second->AddMeasurement(QStringLiteral("Velocity"));
        // The switched-off measurement is watched too, so an event wrongly raised for it would
        // show up in the lists.
        for (FakeNorvaMeasurement* measurement : {position, hidden, velocity}) {
            measurement->stream.DataBlockStarting.AddHandler(
                MakeDelegate(&began, &EventCounter::OnMeasurement));
            measurement->stream.DataBlockFinished.AddHandler(
                MakeDelegate(&ended, &EventCounter::OnMeasurement));
        }
        hardware->TriggerCompleted.AddHandler(MakeDelegate(&completed, &EventCounter::OnInt));
        // The last argument is the post-trigger time of 0.5 s, which the silent sensor test below
        // counts on.
        hardware->GetNorvaTriggerState().SetTrigger(2, position, false, 1.0, 0.1, 0.5);
        // The device reports the trigger during the interface's poll when asked.
        hardwareInterface->onPollForData = [this] {
            if (reportTrigger)
                hardware->GetNorvaTriggerState().SetFired(true);
            // Cleared after each poll, so one request gives one trigger; otherwise the restarted
            // run would fire again without being asked.
            reportTrigger = false;
        };
        // Sampling starts last, with the handlers and the trigger already in place, because
        // changing the trigger during a run restarts it.
        ASSERT_EQ(hardware->StartSampling(false), Ok);
    }

    FakeNorvaInterface* hardwareInterface = nullptr;
    FakeNorvaSensor* first = nullptr;
    FakeNorvaSensor* second = nullptr;
    FakeNorvaMeasurement* position = nullptr;
    FakeNorvaMeasurement* hidden = nullptr;
    FakeNorvaMeasurement* velocity = nullptr;
    EventCounter began;
    EventCounter ended;
    EventCounter completed;
    bool reportTrigger = false;
};

TEST_F(TriggerTest, TheFrameBeginsOnceWaitsForPostTriggerDataThenCompletesAndRestarts)
{
    hardware->Run().Poll();
    EXPECT_TRUE(began.measurements.empty()) << "no trigger yet";

    reportTrigger = true;
    // The trigger arrives during this poll and the frame begins before the same poll returns. The
    // switched-off measurement raises no event, though its buffer is shifted like the others.
    hardware->Run().Poll();
    EXPECT_EQ(began.measurements, (std::vector<Zuzer::IMeasurement*>{position, velocity}));
    EXPECT_EQ(position->triggerWindowCount, 1);
    EXPECT_EQ(hidden->triggerWindowCount, 1) << "every buffer moves to trigger time";
    EXPECT_TRUE(ended.measurements.empty());

    first->frameComplete = true;
    hardware->Run().Poll();
    EXPECT_EQ(began.measurements.size(), 2u) << "the frame begins once";
    EXPECT_TRUE(ended.measurements.empty()) << "the second sensor has no post-trigger data yet";

    second->frameComplete = true;
    // Empties the log so that it shows only what the completing poll does.
    TakeLog();
    hardware->Run().Poll();
    EXPECT_EQ(ended.measurements, (std::vector<Zuzer::IMeasurement*>{position, velocity}));
    EXPECT_EQ(completed.intEvents, 1);
    // Completion takes the interface through a full stop, preparation and start, so the next frame
    // begins from a freshly configured device.
    EXPECT_EQ(TakeLog(), (QStringList{"3.StopSampling", "3.PrepareSampling", "3.StartSampling"}));
    EXPECT_TRUE(hardware->IsSampling());
    EXPECT_FALSE(hardware->GetNorvaTriggerState().IsReconfiguring());
    EXPECT_FALSE(hardware->GetNorvaTriggerState().IsFired()) << "the next frame waits for its own trigger";

    reportTrigger = true;
    hardware->Run().Poll();
    // The same two measurements begin again in the new frame, 2 + 2 = 4.
    EXPECT_EQ(began.measurements.size(), 4u);
}

TEST_F(TriggerTest, ASingleFrameOnlyStops)
{
    hardware->GetNorvaTriggerState().SetSingleFrame(true);
    first->frameComplete = true;
    second->frameComplete = true;
    // Both sensors already have their data, so this one poll takes the frame from its trigger to
    // its completion.
    reportTrigger = true;
    TakeLog();
    hardware->Run().Poll();
    EXPECT_EQ(completed.intEvents, 1);
    EXPECT_FALSE(hardware->IsSampling());
    // The stop stands alone; a preparation or start after it would mean that the run went on.
    EXPECT_EQ(TakeLog(), QStringList{"3.StopSampling"});
}

TEST_F(TriggerTest, ASensorThatBecameUnavailableDoesNotHoldTheFrame)
{
    first->frameComplete = true;
    // This sensor never completes its frame here; being inactive, it is simply left out of the
    // wait.
    second->active = false;
    reportTrigger = true;
    hardware->Run().Poll();
    EXPECT_EQ(completed.intEvents, 1);
}

TEST_F(TriggerTest, ASilentSensorHoldsTheFrameOnlyForTheWindowAndAGrace)
{
    MessageCapture capture;
    first->frameComplete = true;
    reportTrigger = true;
    // This poll begins the frame, and the waiting time is counted from here.
    hardware->Run().Poll();
    // Post-trigger 0.5 s, the slower sensor's period 0.5 s, then 5 s of grace.
    clock.AdvanceMs(6000);
    // At exactly 6000 ms the limit is reached but not passed, so the frame is still held; one
    // millisecond more ends it.
    hardware->Run().Poll();
    EXPECT_EQ(completed.intEvents, 0);
    clock.AdvanceMs(1);
    hardware->Run().Poll();
    EXPECT_EQ(completed.intEvents, 1);
    // Both measurements are finished, including the one whose sensor stayed silent, so a listener
    // that saw a block start also sees it end.
    EXPECT_EQ(ended.measurements.size(), 2u);
    EXPECT_TRUE(capture.GetLines().contains(
        QStringLiteral("Trigger frame ends without post-trigger data from 1 sensor(s) after 6001 ms")));
}

TEST_F(TriggerTest, ARestartThatFailsIsReportedAsAHardwareError)
{
    EventCounter errors;
    hardware->HardwareError.AddHandler(MakeDelegate(&errors, &EventCounter::OnError));
    first->frameComplete = true;
    second->frameComplete = true;
    // Set only after SetUp has started the run, so it is the restart that fails and not the first
    // start.
    hardwareInterface->startResult = false;
    reportTrigger = true;
    hardware->Run().Poll();
    EXPECT_FALSE(hardware->IsSampling());
    // The restart happens inside Poll, not in a StartSampling call whose result somebody could
    // check, so the failure is reported through the event.
    EXPECT_EQ(errors.errors, std::vector<int>{FailedToStartSampling});
}

TEST_F(TriggerTest, TriggerStateSettersRestartARunningRunOnce)
{
    TakeLog();
    NorvaTriggerState& state = hardware->GetNorvaTriggerState();
    hardwareInterface->onPollForData = nullptr;
    EXPECT_TRUE(state.SetLevel(2.5));
    EXPECT_EQ(TakeLog(), (QStringList{"3.StopSampling", "3.PrepareSampling", "3.StartSampling"}));
    EXPECT_FALSE(state.IsReconfiguring());

    // This call changes the trigger, the frame mode and the period of two sensors, yet the log
    // below shows one restart and not one for each change. The null in the sensor list must be
    // passed over, with the sensor after it still set to 0.01.
    EXPECT_TRUE(state.SetFrameMode(3, velocity, true, 0.0, 0.2, 0.3, {first, nullptr, second}, 0.01));
    EXPECT_EQ(first->GetSamplePeriod(true), 0.01);
    EXPECT_EQ(second->GetSamplePeriod(true), 0.01);
    EXPECT_EQ(state.GetTriggerMeasurement(), velocity);
    EXPECT_TRUE(state.IsSingleFrame());
    EXPECT_EQ(TakeLog(), (QStringList{"3.StopSampling", "3.PrepareSampling", "3.StartSampling"}));

    // With the run stopped, a setter must still store its value and answer true but leave the
    // interfaces alone.
    hardware->StopSampling(false, false);
    TakeLog();
    EXPECT_TRUE(state.SetPostTriggerTime(1.0));
    EXPECT_TRUE(TakeLog().isEmpty()) << "nothing samples, so nothing restarts";
    EXPECT_FALSE(hardware->IsSampling());
}

TEST_F(TriggerTest, AnUnplugDuringThePollLeavesNothingDangling)
{
    // A handler of the interface's fault removes every interface while the
    // poll is still walking them.
    struct Unplugger : ZEventHandlerHost
    {
        void OnError(Zuzer::IZuzer& hardware, Zuzer::ErrorEventArgs&) { hardware.RemoveAllInterfaces(); }
    } unplugger;
    hardware->HardwareError.AddHandler(MakeDelegate(&unplugger, &Unplugger::OnError));
    // The Dynamo comes after the Tendril, so the poll still has an interface ahead of it when the
    // list is emptied.
    Add(ZData::Dynamo);
    ASSERT_EQ(hardware->StartSampling(false), Ok);
    hardwareInterface->onPollForData = [this] {
        Zuzer::ErrorEventArgs args(Zuzer::ZuzerError::DataReadError);
        // Raising the event is the last thing the callback does: the handler removes the interface
        // that holds this callback, so nothing captured may be used afterwards.
        hardware->HardwareError.Raise(*hardware, args);
    };
    hardware->Run().Poll();
    EXPECT_FALSE(hardware->IsSampling());
    EXPECT_TRUE(hardware->GetInterfaces().isEmpty());
    EXPECT_EQ(interfacesDestroyed, 2);
    // The trigger measurement sat on a sensor of the removed Tendril, so a pointer kept here would
    // dangle.
    EXPECT_EQ(hardware->GetNorvaTriggerState().GetTriggerMeasurement(), nullptr);
}

} // namespace
