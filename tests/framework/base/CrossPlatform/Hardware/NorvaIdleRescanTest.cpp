// The manager's idle rescan and what rides on it: its guards, the events it
// holds until its lock is released, the keep-alive, the wireless clocks'
// synchronisation and the suspension.
#include "HardwareFixture.h"

#include "fakes/FakeFirmwareRegistry.h"

#include <vector>

namespace {

enum class Hold
{
    None,
    Sampling,
    RescanHold,
    InsideAnotherRescan
};

// expectedChecks is compared with both the firmware checks and the connection polls, so one number
// says that a rescan does both steps or neither.
struct RescanCase
{
    const char* name;
    Hold hold;
    int expectedChecks;
};

class RescanGuardTest : public HardwareTest, public ::testing::WithParamInterface<RescanCase>
{
};

TEST_P(RescanGuardTest, ReturnsAtOnceWhileSamplingHeldOrAlreadyRescanning)
{
    const RescanCase& c = GetParam();
    FakeFirmwareRegistry firmware;
    FakeNorvaInterface* hardwareInterface = Add(ZData::Tendril);
    int nested = 0;
    switch (c.hold) {
    case Hold::None:
        break;
    case Hold::Sampling:
        ASSERT_EQ(hardware->StartSampling(false), Zuzer::ZuzerError::Ok);
        break;
    case Hold::RescanHold:
        // The hold is set without starting a sampling run, so this case proves that the flag alone
        // is enough to turn the rescan away.
        hardware->SetRescanFlags(true, false);
        break;
    case Hold::InsideAnotherRescan:
        // A rescan asked for from inside a rescan (here: by an interface)
        // must neither run twice nor wait for its own lock.
        hardwareInterface->onPollForConnections = [&] {
            // The count keeps the hook from calling itself without end if the guard ever failed.
            // Traced: the outer rescan polls and nested becomes 1, the inner Rescan returns
            // without polling, and connectionPolls stays at 1. A guard that let the inner one
            // through would give 2.
            if (++nested == 1)
                hardware->Rescan();
        };
        break;
    }
    hardware->Rescan();
    EXPECT_EQ(firmware.checks, c.expectedChecks);
    EXPECT_EQ(hardwareInterface->connectionPolls, c.expectedChecks);

    // Clearing the hold lets the next rescan run.
    if (c.hold == Hold::RescanHold) {
        // The held call left the count at 0. A count of exactly 1 after this shows that the hold
        // is gone and that the refused rescan was dropped, not saved up and run as well.
        hardware->ClearRescanFlags();
        hardware->Rescan();
        EXPECT_EQ(firmware.checks, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RescanGuardTest,
                         ::testing::Values(RescanCase{"Idle", Hold::None, 1},
                                           RescanCase{"WhileSampling", Hold::Sampling, 0},
                                           RescanCase{"WhileHeld", Hold::RescanHold, 0},
                                           RescanCase{"InsideAnotherRescan", Hold::InsideAnotherRescan, 1}),
                         [](const ::testing::TestParamInfo<RescanCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(HardwareTest, TimerHandlersDoNotNestWhenAnEventLoopRunsInsideOne)
{
    FakeNorvaInterface* hardwareInterface = Add(ZData::Tendril);
    ASSERT_EQ(hardware->StartSampling(false), Zuzer::ZuzerError::Ok);
    // A poll that re-enters the poll timer (as a nested event loop would)
    // and the poll itself: neither may wait for the lock the poll holds.
    hardwareInterface->onPollForData = [&] {
        // The hook has no counter of its own, so only the manager's busy check ends the recursion.
        // All three calls must return without polling, which is why dataPolls is still 1 after the
        // outer handler.
        Fire(hardware->GetPollTimer());
        Fire(hardware->GetRescanTimer());
        hardware->Run().Poll();
    };
    Fire(hardware->GetPollTimer());
    EXPECT_EQ(hardwareInterface->dataPolls, 1);
    EXPECT_EQ(hardwareInterface->connectionPolls, 0);

    // With the hook gone the second firing is a plain poll. The count reaches 2 only if the first
    // handler cleared its busy state on the way out, even though nested calls were refused
    // meanwhile.
    hardwareInterface->onPollForData = nullptr;
    Fire(hardware->GetPollTimer());
    EXPECT_EQ(hardwareInterface->dataPolls, 2) << "the busy flag is cleared after each handler";
}

// The value picks both the event the listener subscribes to and what the fake interface reports
// from inside the rescan.
enum class Report
{
    // The interface reports a sensor of its channel connected.
    Connected,
    // The interface reports a sensor removed and hands it back for deletion:
    // the handler still sees it whole.
    RemovedAndDisposed,
};

// A document that opens holds the rescan; the rescan after its load lifts
// the hold and runs once with the interfaces asking before a detected sensor
// replaces a configured one, and only while it runs.
TEST_F(HardwareTest, RescanAfterADocumentLoadAsksBeforeReplacingOnlyWhileItRuns)
{
    FakeNorvaInterface* hardwareInterface = Add(ZData::Tendril);
    // Each connection poll adds one entry, so the length counts the rescans that really ran and
    // the value shows the flag as an interface sees it during that rescan. Reading the flag
    // afterwards could not show this, since it is already off again by then.
    std::vector<bool> asked;
    hardwareInterface->onPollForConnections = [&] { asked.push_back(hardware->IsAskBeforeReplace()); };
    hardware->SetRescanHold(true);
    hardware->Rescan();
    EXPECT_TRUE(asked.empty()) << "held while the document opens";

    // No separate release of the hold is needed: this call lifts it and polls at once, so the list
    // goes from empty to {true}. The plain rescan further down adds false, which shows that asking
    // does not carry over.
    hardware->RescanAfterDocumentLoad(2);
    EXPECT_EQ(asked, std::vector<bool>{true});
    EXPECT_FALSE(hardware->IsRescanHeld());
    EXPECT_FALSE(hardware->IsAskBeforeReplace());

    hardware->Rescan();
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
}

struct RescanEventCase
{
    const char* name;
    Report report;
};

class RescanEventTest : public HardwareTest, public ::testing::WithParamInterface<RescanEventCase>
{
};

TEST_P(RescanEventTest, AHandlerMayTakeTheManagersLockWhileARescanRuns)
{
    FakeNorvaInterface* hardwareInterface = Add(ZData::Tendril);
    ASSERT_NE(hardwareInterface, nullptr);
    int destroyed = 0;
    // Ownership depends on the case. A sensor reported as connected stays with the test, which
    // deletes it at the end; one passed to DisposeSensor belongs to the manager from then on and
    // must not be deleted here.
    auto* sensor = new FakeNorvaSensor(21130, 0.05, &destroyed);
    LockTakingListener listener;
    // This has to be a reference, so that the handler is added to the manager's own event and not
    // to a copy.
    ZEvent<Zuzer::IZuzer&, Zuzer::SensorEventArgs&>& event =
        GetParam().report == Report::Connected ? hardware->SensorConnected : hardware->SensorRemoved;
    event.AddHandler(MakeDelegate(&listener, &LockTakingListener::OnSensor));
    INorvaInterfaceHost& host = hardware->GetInterfaceHost();
    hardwareInterface->onPollForConnections = [&] {
        if (GetParam().report == Report::Connected) {
            host.ReportSensorEvent(&Zuzer::IZuzer::SensorConnected, sensor);
        } else {
            host.ReportSensorEvent(&Zuzer::IZuzer::SensorRemoved, sensor);
            host.DisposeSensor(sensor);
            EXPECT_EQ(destroyed, 0) << "kept until its removal is told";
        }
        // The reports above have already been made at this point, so an empty list means that they
        // were only queued. The listener hears of them after the poll has returned and the lock is
        // free.
        EXPECT_TRUE(listener.ids.empty()) << "nothing is raised under the lock";
    };

    hardware->Rescan();
    // The poll exists only if the handler ran, so this stops the test before it waits on a future
    // that was never started.
    ASSERT_TRUE(listener.poll.valid());
    listener.poll.wait();
    EXPECT_TRUE(listener.pollFinished) << "the poll waited for the rescan's lock";
    EXPECT_EQ(listener.ids, std::vector<int>{21130});
    EXPECT_EQ(hardwareInterface->dataPolls, 1);
    EXPECT_FALSE(hardware->IsSampling());
    if (GetParam().report == Report::Connected) {
        EXPECT_EQ(destroyed, 0);
        delete sensor;
    } else {
        EXPECT_EQ(destroyed, 1) << "deleted once its removal was told";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RescanEventTest,
                         ::testing::Values(RescanEventCase{"Connected", Report::Connected},
                                           RescanEventCase{"RemovedAndDisposed", Report::RemovedAndDisposed}),
                         [](const ::testing::TestParamInfo<RescanEventCase>& info) {
                             return std::string(info.param.name);
                         });

// expectedPings includes the ping of the first rescan, so 1 means that the gap brought none. A gap
// of 15000 ms gives 2: reaching the interval is enough, it need not be exceeded.
struct KeepAliveCase
{
    const char* name;
    double gapMs;
    int expectedPings;
};

class KeepAliveTest : public HardwareTest, public ::testing::WithParamInterface<KeepAliveCase>
{
};

TEST_P(KeepAliveTest, PingsTheInterfacesEvery15Seconds)
{
    FakeNorvaInterface* hardwareInterface = Add(ZData::Tendril);
    hardware->Rescan();
    clock.AdvanceMs(GetParam().gapMs);
    hardware->Rescan();
    EXPECT_EQ(hardwareInterface->keepAliveCount, GetParam().expectedPings);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeepAliveTest,
                         ::testing::Values(KeepAliveCase{"TenSecondsApart", 10000, 1},
                                           KeepAliveCase{"SixteenSecondsApart", 16000, 2},
                                           KeepAliveCase{"ExactlyFifteen", 15000, 2}),
                         [](const ::testing::TestParamInfo<KeepAliveCase>& info) {
                             return std::string(info.param.name);
                         });

struct TimeSyncListener : ZEventHandlerHost
{
    void OnSync(Zuzer::IZuzer&, Zuzer::BLETimeSynceEventArgs&) { ++syncs; }
    int syncs = 0;
};

TEST_F(HardwareTest, WirelessClocksAreSynchronisedEvery300SecondsAndTheEndIsReported)
{
    TimeSyncListener listener;
    hardware->BLETimeSync.AddHandler(MakeDelegate(&listener, &TimeSyncListener::OnSync));
    FakeBLEInterface* connected = AddWireless();
    connected->bleDriver = FakeDriverHandle<NorvaBLEDriver>(1);
    // Connecting leaves the last synchronisation long past.
    connected->lastTimeSync = hardware->GetNowMs() - 1000000;
    FakeBLEInterface* away = AddWireless(ZData::WirelessTemperature);

    hardware->Rescan();
    EXPECT_EQ(connected->timeSyncStarts, 1);
    EXPECT_EQ(connected->lastTimeSync, hardware->GetNowMs());
    EXPECT_EQ(away->timeSyncStarts, 0) << "a sensor without its driver cannot be synchronised";

    // While the sensor has not answered, nothing is reported and, the
    // disconnected sensor notwithstanding, nothing restarts.
    clock.AdvanceMs(1000);
    hardware->Rescan();
    EXPECT_EQ(listener.syncs, 0);
    EXPECT_EQ(connected->timeSyncStarts, 1);

    // Clearing the flag plays the sensor's answer. The next rescan notices the change and raises
    // BLETimeSync; the one after it finds nothing new to tell.
    connected->syncing = false;
    hardware->Rescan();
    EXPECT_EQ(listener.syncs, 1);
    hardware->Rescan();
    EXPECT_EQ(listener.syncs, 1) << "reported once";

    // Counted from the start of the synchronisation, 1000 + 299000 is exactly 300000 ms, and that
    // starts nothing. The further 1001 ms make 301001, or 300001 when counted from the reported
    // end, so the next one is due by either measure.
    clock.AdvanceMs(299000);
    hardware->Rescan();
    EXPECT_EQ(connected->timeSyncStarts, 1) << "not yet 300 s";
    clock.AdvanceMs(1001);
    hardware->Rescan();
    EXPECT_EQ(connected->timeSyncStarts, 2);
}

// Every test here starts with one interface and with a counter on SuspendEnded, so
// counter.senderOnly is the number of times the end of the suspension was reported.
class SuspensionTest : public HardwareTest
{
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        hardware->SuspendEnded.AddHandler(MakeDelegate(&counter, &EventCounter::OnZuzer));
        hardwareInterface = Add(ZData::Tendril);
    }
    EventCounter counter;
    FakeNorvaInterface* hardwareInterface = nullptr;
};

TEST_F(SuspensionTest, SuspendSlowsTheRescanAndTheDeadlineEndsItAfter55Minutes)
{
    ASSERT_EQ(hardware->StartSampling(false), Zuzer::ZuzerError::Ok);
    hardware->Suspend();
    EXPECT_FALSE(hardware->IsSampling());
    EXPECT_TRUE(hardware->IsSuspended());
    EXPECT_EQ(hardware->GetRescanTimer()->GetInterval(), 240000);
    EXPECT_TRUE(hardware->GetRescanTimer()->IsActive());
    EXPECT_FALSE(hardware->GetPollTimer()->IsActive());
    // No rescan has been called yet, so this keep-alive does not wait for the first slow tick of
    // the timer.
    EXPECT_EQ(hardwareInterface->keepAliveCount, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("3.ReservedHook")));

    hardware->Suspend();
    EXPECT_EQ(hardwareInterface->keepAliveCount, 1) << "a second suspend does nothing";

    // 55 minutes are 3300000 ms, and a rescan exactly on the deadline still counts as suspended;
    // one millisecond more ends it. The long gap covers more than thirteen intervals of 240 s, yet
    // brings one keep-alive: missed ones are not made up.
    clock.AdvanceMs(55 * 60 * 1000);
    hardware->Rescan();
    EXPECT_EQ(counter.senderOnly, 0) << "the deadline has not passed yet";
    EXPECT_EQ(hardwareInterface->keepAliveCount, 2) << "suspended, the keep-alive comes every 240 s";
    clock.AdvanceMs(1);
    hardware->Rescan();
    EXPECT_EQ(counter.senderOnly, 1);
    EXPECT_FALSE(hardware->GetRescanTimer()->IsActive());
    EXPECT_FALSE(hardware->GetPollTimer()->IsActive());

    // 300000 ms is longer than the 240 s interval, so a ping would be due here if the deadline did
    // not rule it out. The rescan is called directly because its timer has been stopped.
    clock.AdvanceMs(300000);
    hardware->Rescan();
    EXPECT_EQ(hardwareInterface->keepAliveCount, 2) << "no keep-alive after the deadline";

    hardware->Resume();
    EXPECT_EQ(counter.senderOnly, 1) << "the deadline check already reported the end";
    EXPECT_FALSE(hardware->IsSuspended());
    EXPECT_EQ(hardware->GetRescanTimer()->GetInterval(), 1000);
    EXPECT_TRUE(hardware->GetRescanTimer()->IsActive());
    EXPECT_TRUE(hardware->GetPollTimer()->IsActive());
    EXPECT_TRUE(log.contains(QStringLiteral("3.ResetSampleState")));
}

TEST_F(SuspensionTest, ResumeBeforeTheDeadlineReportsTheEndOnce)
{
    hardware->Suspend();
    hardware->Resume();
    // The second call finds no suspension to end, so it must not raise the event again.
    hardware->Resume();
    EXPECT_EQ(counter.senderOnly, 1);
    EXPECT_TRUE(hardware->GetRescanTimer()->IsActive());
    EXPECT_TRUE(hardware->GetPollTimer()->IsActive());
}

TEST_F(SuspensionTest, AHandlerOfTheEndMayResumeWithoutDeadlock)
{
    struct Resumer : ZEventHandlerHost
    {
        // This runs inside the rescan that found the deadline passed. It can only return if the
        // event is raised with the manager's lock released, and the nested Resume must not report
        // the end a second time.
        void OnEnded(Zuzer::IZuzer& hardware) { hardware.Resume(); }
    } resumer;
    hardware->SuspendEnded.AddHandler(MakeDelegate(&resumer, &Resumer::OnEnded));
    hardware->Suspend();
    clock.AdvanceMs(56 * 60 * 1000);
    hardware->Rescan();
    EXPECT_EQ(counter.senderOnly, 1);
    EXPECT_FALSE(hardware->IsSuspended());
}

// Millisecond tick counts of 32 bits wrap after about 49.7 days; the
// deadlines must hold across that point.
TEST_F(SuspensionTest, DeadlinesHoldAcrossThe32BitMillisecondWrap)
{
    const double wrapMs = 4294967296.0;
    // AdvanceMs takes a step, not a target, hence the subtraction. The clock lands 1000000 ms
    // before the wrap, so a suspension of 3300000 ms ends 2300000 ms after it. Cut to 32 bits,
    // that deadline would look smaller than the current time and seem over at once.
    clock.AdvanceMs(wrapMs - 1000000.0 - double(hardware->GetNowMs()));
    // The jump makes a keep-alive due. Letting it go out now keeps it out of the count below,
    // where the one extra ping belongs to the suspension.
    hardware->Rescan();
    const int pingsBefore = hardwareInterface->keepAliveCount;

    hardware->Suspend();
    clock.AdvanceMs(2000);
    hardware->Rescan();
    EXPECT_EQ(counter.senderOnly, 0) << "a deadline past the wrap is not already over";
    EXPECT_EQ(hardwareInterface->keepAliveCount, pingsBefore + 1) << "nor is the next keep-alive";

    clock.AdvanceMs(55 * 60 * 1000);
    hardware->Rescan();
    EXPECT_EQ(counter.senderOnly, 1);
    EXPECT_GT(hardware->GetNowMs(), qint64(4294967296LL));
}

} // namespace
