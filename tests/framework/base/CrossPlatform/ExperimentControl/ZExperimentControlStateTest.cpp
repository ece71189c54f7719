/*
 * Drives ZExperimentControl through its run states against scripted hardware, a fake sensor and a
 * run control that logs its calls. Each test makes requests or raises hardware events, then
 * compares the state with what the fixture collected: event lines, run control calls, hardware
 * calls, logged errors and the last power level. A recording start announces the change, creates
 * its run, opens it in the run control, starts the hardware and then raises StateChanged; a
 * failure on the way undoes the earlier steps. The logs grow during a test, so several checks
 * clear them or remember a count just before the step they examine. Table tests bring the control
 * back to Stopped between rows.
 */
#include "ExperimentControlFixture.h"

#include "ExperimentControl/SamplingRateSelection.h"

#include <algorithm>
#include <cmath>

using ExperimentControls::RunState;
using ExperimentControls::UsablePeriod;
using Namespaces::ZNumberedObjectID;

namespace {

using ExperimentControls::Monitoring;
using ExperimentControls::PlayingBack;
using ExperimentControls::Recording;
using ExperimentControls::Stopped;
using ExperimentControls::WaitingForStart;

// Brings a started control into a state through its public requests.
void Enter(ZExperimentControl& control, RunState state)
{
    // Stopped and WaitingForStart go to the default branch, which makes no request. Entering
    // Stopped therefore works only if the control is already stopped, and the closing assertion
    // fails otherwise.
    switch (state) {
    case Recording: {
        ZNumberedObjectID run;
        ASSERT_TRUE(control.RecordNewRun(run));
        break;
    }
    case Monitoring:
        ASSERT_TRUE(control.StartMonitoring());
        break;
    case PlayingBack:
        // Playback is refused while there is no current run, so one is created first. The run
        // stays in the list after the playback ends, and callers that depend on run numbers have
        // to delete it.
        control.CreateRun();
        ASSERT_TRUE(control.ChangeState(PlayingBack));
        break;
    default:
        break;
    }
    // A failed ASSERT returns from this helper only. The calling test is marked as failed but
    // carries on with its next line.
    ASSERT_EQ(state, control.GetState());
}

// Checks two views of the transition table against each other: the list from GetReachableStates
// and the single answers of CanChangeState. A state never lists itself, so from Recording the only
// target answered with true is 0, while from Stopped it is 1 to 4.
TEST_F(ExperimentControlTest, ReachableStatesFollowTheTransitionTable)
{
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), ZExperimentControl::GetAllStates());
    struct Case
    {
        RunState state;
        std::vector<int> reachable;
    } cases[] = {
        {Stopped, {1, 2, 3, 4}},
        {Recording, {0}},
        {Monitoring, {0}},
        {PlayingBack, {0}},
    };
    for (const Case& c : cases) {
        Enter(*control, c.state);
        // The states are compared as plain integers, so this list depends on both the numeric
        // values of RunState and the ascending order in which they are returned.
        EXPECT_EQ(c.reachable, control->GetReachableStates()) << c.state;
        for (int target = 0; target < ExperimentControls::RunStateCount; ++target) {
            const bool listed =
                std::find(c.reachable.begin(), c.reachable.end(), target) != c.reachable.end();
            EXPECT_EQ(listed, control->CanChangeState(static_cast<RunState>(target)))
                << c.state << ">" << target;
        }
        // Enter expects a stopped control, so each row has to end here before the next one begins.
        control->Stop();
        ASSERT_TRUE(control->IsStopped());
    }
}

// The request is accepted, yet the two events differ: StateChanging names the requested target,
// 0>1, while StateChanged names the state really reached, 0>0. A subscriber that must know the
// outcome has to read the second event.
TEST_F(ExperimentControlTest, WaitingForStartFromStoppedIsAcceptedButStaysStopped)
{
    EXPECT_TRUE(control->ChangeState(WaitingForStart));
    EXPECT_EQ(Stopped, control->GetState());
    EXPECT_EQ((QStringList{"StateChanging 0>1 run 0 mode 1 flag 0", "StateChanged 0>0 run 0 mode 1 flag 0"}),
              events->lines);
    EXPECT_TRUE(LoggedErrors().isEmpty());
    EXPECT_EQ(0, hardware->CountCalls(QStringLiteral("StartSampling 0")));
}

// Separates two kinds of refusal. Asking for Recording or Monitoring while already in it is turned
// down silently, whereas the other refused changes first raise StateChanging and then log an
// invalid transition. Stopped to Stopped belongs to the second kind, although it also repeats the
// current state.
TEST_F(ExperimentControlTest, RefusedChangesRaiseNoStateChangedAndLogTheirPlace)
{
    struct Case
    {
        const char* name;
        RunState from;
        RunState to;
        bool announced; // StateChanging raised before the refusal
        // True when the refusal leaves one StateTransitionIsInvalid entry in the error log.
        bool logged;
    } cases[] = {
        {"recording again", Recording, Recording, false, false},
        {"monitoring again", Monitoring, Monitoring, false, false},
        {"stopped again", Stopped, Stopped, true, true},
        {"recording to playback", Recording, PlayingBack, true, true},
        {"recording to monitoring", Recording, Monitoring, true, true},
        {"monitoring to recording", Monitoring, Recording, true, true},
        {"playback to waiting", PlayingBack, WaitingForStart, true, true},
    };
    for (const Case& c : cases) {
        Enter(*control, c.from);
        // Entering the state raised events of its own; without this the StateChanging count would
        // include them.
        events->lines.clear();
        const int errorsBefore = LoggedErrors().size();

        EXPECT_FALSE(control->ChangeState(c.to)) << c.name;
        EXPECT_EQ(c.from, control->GetState()) << c.name;
        EXPECT_EQ(c.announced ? 1 : 0, events->Matching(QStringLiteral("StateChanging")).size()) << c.name;
        EXPECT_TRUE(events->Matching(QStringLiteral("StateChanged")).isEmpty()) << c.name;
        // The error log is not cleared between rows, so only the entries added after errorsBefore
        // are compared.
        const QStringList errors = LoggedErrors().mid(errorsBefore);
        if (c.logged)
            EXPECT_EQ(QStringList{"StateTransitionIsInvalid ZExperimentControl.cpp"}, errors) << c.name;
        else
            EXPECT_TRUE(errors.isEmpty()) << c.name;
        control->Stop();
    }
}

// Pins the exact order of a normal recording. StateChanging still carries run 0 because the run is
// created after it, and StateChanged carries run 1. The expected lists are complete, so an
// additional event or call fails the test as much as a missing one.
TEST_F(ExperimentControlTest, RecordingCycleDrivesHardwareRunControlAndPower)
{
    // Marks run 1 as holding data. Without it the stop would delete the run as empty, and the
    // checks on the run list, the calls and the playback run below would fail.
    runControl.runsWithData.insert(1);
    const int run = RecordRun();
    EXPECT_EQ(1, run);
    EXPECT_EQ(Recording, control->GetState());
    EXPECT_TRUE(control->IsSampling());
    EXPECT_EQ(ZNumberedObjectID(QStringLiteral("Run"), 1), control->GetCurrentRunId());
    EXPECT_EQ((QStringList{"StateChanging 0>2 run 0 mode 1 flag 0", "SamplingPrepared", "RunRenamed 0",
                           "RunCreated 1", "CurrentRunChanged 1", "StateChanged 0>2 run 1 mode 1 flag 0"}),
              events->lines);
    // Run number -4 is the one that monitoring opens. It is deleted before the new run begins,
    // even when no monitoring came before.
    EXPECT_EQ((QStringList{"DeleteRun 1 -4 1 0", "BeginDataCollection 1 1 Run 1 1 0 0 max"}),
              runControl.calls);
    EXPECT_EQ((QStringList{"SetNewDataPaused 0", "StartSampling 0"}), hardware->calls);
    EXPECT_EQ(1, LastPowerLevel());

    // The logs are emptied so that the lists below hold only what the stop itself causes.
    events->lines.clear();
    runControl.calls.clear();
    hardware->calls.clear();
    control->Stop();
    EXPECT_EQ(Stopped, control->GetState());
    EXPECT_EQ((QStringList{"StateChanging 2>0 run 1 mode 1 flag 0", "StateChanged 2>0 run 1 mode 1 flag 0"}),
              events->lines);
    EXPECT_EQ((QStringList{"EndDataCollection"}), runControl.calls);
    EXPECT_EQ((QStringList{"StopSampling 1 0", "SetNewDataPaused 1"}), hardware->calls)
        << "stopping a recording announces it, and the announcement does not stop twice";
    EXPECT_EQ(0, LastPowerLevel());
    EXPECT_EQ(QList<int>{1}, control->GetRunNumbers());
    // Stopping also prepares playback: the active settings now point at the run just recorded, and
    // its playback position is infinite.
    EXPECT_EQ(ZNumberedObjectID(QStringLiteral("Run"), 1), control->GetActiveSettings()->GetPlaybackRun());
    EXPECT_TRUE(std::isinf(control->GetActiveSettings()->GetPlaybackPosition(1)));
    EXPECT_TRUE(LoggedErrors().isEmpty());
}

// Follows run 1 through three recordings without data: deleted at the stop by default, kept once
// empty runs are kept, and kept again when recorded into with that option off. The deletion rule
// thus covers only a run that the recording itself created.
TEST_F(ExperimentControlTest, RunWithoutDataIsDeletedAtStopUnlessEmptyRunsAreKept)
{
    RecordRun();
    control->Stop();
    EXPECT_TRUE(control->GetRunNumbers().isEmpty());
    EXPECT_EQ(QStringList{"RunDeleted 1"}, events->Matching(QStringLiteral("RunDeleted")));
    EXPECT_EQ(1, runControl.CountCalls(QStringLiteral("DeleteRun 1 1 0 7")));
    EXPECT_TRUE(control->IsStopped());

    control->SetKeepEmptyRuns(true);
    EXPECT_EQ(1, RecordRun()) << "the number of a deleted run is issued again";
    control->Stop();
    EXPECT_EQ(QList<int>{1}, control->GetRunNumbers());

    // A recording into an existing run never deletes it.
    control->SetKeepEmptyRuns(false);
    ASSERT_TRUE(control->RecordIntoRun(ZNumberedObjectID(QStringLiteral("Run"), 1)));
    EXPECT_EQ(QStringList{"RunResumed 1"}, events->Matching(QStringLiteral("RunResumed")));
    EXPECT_EQ(1, runControl.CountCalls(QStringLiteral("ResumeDataCollection 1")));
    control->Stop();
    EXPECT_EQ(QList<int>{1}, control->GetRunNumbers());
}

// A start that fails in the hardware must undo what it did and no more. Run 1 exists beforehand,
// so the test can tell the new run 2, which is removed, from the older run, which stays and
// becomes the current run again.
TEST_F(ExperimentControlTest, FailedStartClosesAndDeletesOnlyTheRunItCreated)
{
    // With empty runs kept, the removal of run 2 below can't come from the normal clean-up at a
    // stop; it has to come from the failed start.
    control->SetKeepEmptyRuns(true);
    runControl.runsWithData.insert(1);
    RecordRun();
    control->Stop();
    events->lines.clear();
    runControl.calls.clear();

    hardware->startResult = Zuzer::ZuzerError::FailedToStartSampling;
    ZNumberedObjectID run;
    EXPECT_FALSE(control->RecordNewRun(run)) << "an earlier run does not make a failed start a success";
    EXPECT_EQ(Stopped, control->GetState());
    EXPECT_EQ(5, control->GetLastHardwareError());
    EXPECT_EQ(QList<int>{1}, control->GetRunNumbers());
    EXPECT_EQ(ZNumberedObjectID(QStringLiteral("Run"), 1), control->GetCurrentRunId());
    EXPECT_EQ(1, runControl.CountCalls(QStringLiteral("DeleteRun 1 2 0 4")));
    EXPECT_EQ(1, runControl.CountCalls(QStringLiteral("EndDataCollection")))
        << "the run opened for the start is closed again";
    // The failed start still ends with a StateChanged, 0>0, and it names run 1 because the current
    // run has already been put back by then.
    EXPECT_EQ(QStringList{"StateChanged 0>0 run 1 mode 1 flag 0"},
              events->Matching(QStringLiteral("StateChanged")));
    EXPECT_EQ(QStringList{"HardwareError ZExperimentControl.cpp"}, LoggedErrors());
    EXPECT_TRUE(events->Matching(QStringLiteral("Error")).isEmpty())
        << "a failed start is not an ErrorOccurred";
    EXPECT_EQ(0, LastPowerLevel());

    // Continuing a run keeps it when the start fails; the request itself
    // answers true whatever the change gave.
    runControl.calls.clear();
    EXPECT_TRUE(control->RecordIntoRun(ZNumberedObjectID(QStringLiteral("Run"), 1)));
    EXPECT_EQ(Stopped, control->GetState());
    EXPECT_EQ(QList<int>{1}, control->GetRunNumbers());
    // The only deletion here is that of run -4. Run 1 is resumed and closed but not deleted,
    // because this start did not create it.
    EXPECT_EQ((QStringList{"DeleteRun 1 -4 1 0", "ResumeDataCollection 1", "EndDataCollection"}),
              runControl.calls);

    // The hardware works again: the next start opens and starts normally.
    hardware->startResult = Zuzer::ZuzerError::Ok;
    // Run 2 was deleted after the failed start, so its number is free and is issued again.
    EXPECT_EQ(2, RecordRun());
    EXPECT_EQ(Recording, control->GetState());
}

// Sensor periods are set before the run control is told to open a run. A sensor that refuses its
// period therefore ends the start with no BeginDataCollection, and there is nothing to close.
TEST_F(ExperimentControlTest, RefusedSensorPeriodStopsTheStartBeforeAnyRunIsOpened)
{
    // Gives the control a current run before the failure, so that keeping run 1 can be told apart
    // from having no run.
    control->CreateRun();
    control->CreateSettings(1, false);
    control->SetActiveSettingsId(1);
    // With the settings flag off, the common rate may be used with one sensor.
    control->SetSettingsFlag(false);
    control->GetActiveSettings()->SetUseCommonSamplingRate(true);
    // The refusal is only reached if the start has a period to set, so the test stops here should
    // the common rate not be in use.
    ASSERT_TRUE(control->GetActiveSettings()->GetUseCommonSamplingRate());
    sensor->m_refusePeriod = true;
    ZNumberedObjectID run;
    EXPECT_FALSE(control->RecordNewRun(run));
    EXPECT_EQ(1, control->GetLastHardwareError());
    EXPECT_EQ(0, runControl.CountCalls(QStringLiteral("BeginDataCollection")));
    EXPECT_EQ(QList<int>{1}, control->GetRunNumbers());
    EXPECT_EQ(ZNumberedObjectID(QStringLiteral("Run"), 1), control->GetCurrentRunId())
        << "the current run stays";
    EXPECT_EQ(QStringList{"HardwareError ZExperimentControl.cpp"}, LoggedErrors());
}

// In this mode the run control alone carries the recording: manual sampling is begun and ended in
// place of data collection, and the hardware is never started. Success then depends on the run
// control taking the run's parameters, which the second half makes fail.
TEST_F(ExperimentControlTest, RecordingWithoutHardwareNeedsItsRunParameters)
{
    control->GetActiveSettings()->SetNoHardwareFlag(true);
    control->GetActiveSettings()->SetRecordingMode(ExperimentControls::RecordingMode::Manual);
    EXPECT_EQ(1, RecordRun());
    EXPECT_EQ(Recording, control->GetState());
    // The new run's manual sample slot is the one target before the run opens.
    EXPECT_EQ(QStringLiteral("SetManualSamplingTargets 0"), runControl.calls.at(1));
    EXPECT_EQ(QStringLiteral("BeginManualSampling 1 1 Run 1 2"), runControl.calls.at(2));
    EXPECT_EQ(0, hardware->CountCalls(QStringLiteral("StartSampling 0")));
    control->Stop();
    EXPECT_EQ(1, runControl.CountCalls(QStringLiteral("EndManualSampling")));
    EXPECT_EQ(0, runControl.CountCalls(QStringLiteral("EndDataCollection")));

    // A store that does not take the run: error 21, and no empty run is left.
    runControl.writeRunParameters = false;
    ZNumberedObjectID run;
    EXPECT_FALSE(control->RecordNewRun(run));
    EXPECT_EQ(Stopped, control->GetState());
    EXPECT_TRUE(control->GetRunNumbers().isEmpty());
    // The count covers the whole test: one call from the ordinary stop above and one from closing
    // the run whose start failed.
    EXPECT_EQ(2, runControl.CountCalls(QStringLiteral("EndManualSampling")));
    EXPECT_EQ(QStringList{"***Bad value*** ZExperimentControl.cpp"}, LoggedErrors());
    EXPECT_EQ(0, LastPowerLevel());
}

// Shows which rate reaches a sensor when sampling starts. Recording uses the common rate if it is
// in use and the sensor's own settings otherwise; monitoring prefers the sensor's own rate even
// while the common one is in use. A sensor with no rate to apply keeps its period.
TEST_F(ExperimentControlTest, SamplingPeriodsComeFromTheRunSettings)
{
    FakeSensor* second = hardware->ConnectWorkingSensor(1001, 0.05);
    ZExperimentSettings* settings = control->CreateSettings(1, false);
    control->SetActiveSettingsId(1);

    // Without sensor settings and without the common rate, periods stay.
    RecordRun();
    control->Stop();
    EXPECT_DOUBLE_EQ(0.05, sensor->GetSamplePeriod(true));

    // Each sensor gets the rate of its own settings.
    hardware->RaiseSensorEvent(hardware->SensorAdded, sensor);
    hardware->RaiseSensorEvent(hardware->SensorAdded, second);
    SamplingRate rate(50.0, 7936);
    settings->SetSensorSamplingRate(sensor, rate);
    // Moves the sensor away from the expected value, so that 0.02, which is 1 / 50, can only come
    // from the start of the recording.
    sensor->SetSamplePeriod(0.5);
    RecordRun();
    control->Stop();
    EXPECT_DOUBLE_EQ(0.02, sensor->GetSamplePeriod(true));
    EXPECT_DOUBLE_EQ(UsablePeriod(settings->GetSensorSettings(second->GetEUID())->GetSamplingRate()),
                     second->GetSamplePeriod(true));

    // The common rate, while in use, is every sensor's.
    settings->SetUseCommonSamplingRate(true);
    ASSERT_TRUE(settings->GetUseCommonSamplingRate());
    settings->SetCommonSamplingRate(SamplingRate(10.0, 7936));
    RecordRun();
    control->Stop();
    // 1 / 10 gives 0.1 for both sensors, although the first one still has its own rate of 50.
    EXPECT_DOUBLE_EQ(0.1, sensor->GetSamplePeriod(true));
    EXPECT_DOUBLE_EQ(0.1, second->GetSamplePeriod(true));

    // Monitoring takes each sensor's own rate, and the common rate for a
    // sensor without settings.
    FakeSensor* third = hardware->ConnectWorkingSensor(1002, 0.05);
    ASSERT_TRUE(control->StartMonitoring());
    EXPECT_DOUBLE_EQ(0.02, sensor->GetSamplePeriod(true));
    EXPECT_DOUBLE_EQ(0.1, third->GetSamplePeriod(true));
    control->Stop();
    EXPECT_TRUE(control->GetRunSettingsCopy()->GetSensorSettingsCollection()->IsEmpty())
        << "the run's copies of the sensor settings go with the run";

    // A common rate without a usable period leaves the sensors alone.
    settings->SetCommonSamplingRate(SamplingRate(0.0, 7936));
    // Counts the calls that set a period instead of comparing periods, since setting the same
    // value again would otherwise go unnoticed.
    const int setsBefore = second->m_periodSets;
    RecordRun();
    control->Stop();
    EXPECT_EQ(setsBefore, second->m_periodSets);
}

// Each row spoils one property of an otherwise working sensor. CanRecord, CanMonitor and the real
// StartMonitoring must agree, while HasSensors stays true because it asks only whether a sensor is
// connected.
TEST_F(ExperimentControlTest, RecordingAndMonitoringNeedAReadySensorThatDelivers)
{
    struct Case
    {
        const char* name;
        std::function<void(ScriptedZuzer&, FakeSensor&)> arrange;
        bool ready;
    } cases[] = {
        {"working sensor", [](ScriptedZuzer&, FakeSensor&) {}, true},
        {"sensor not ready", [](ScriptedZuzer&, FakeSensor& s) { s.m_ready = false; }, false},
        {"sensor turned off", [](ScriptedZuzer&, FakeSensor& s) { s.m_active = false; }, false},
        {"no measurement", [](ScriptedZuzer&, FakeSensor& s) { s.m_measurements.clear(); }, false},
        {"digital adapter sensor", [](ScriptedZuzer&, FakeSensor& s) { s.m_digitalAdapter = true; }, false},
    };
    for (const Case& c : cases) {
        // Every row gets new hardware, so nothing that an earlier row changed carries over. The
        // row's own pointer s is used from here on, not the fixture's sensor.
        hardware = std::make_unique<ScriptedZuzer>();
        FakeSensor* s = hardware->ConnectWorkingSensor();
        c.arrange(*hardware, *s);
        EXPECT_EQ(c.ready, control->CanRecord()) << c.name;
        EXPECT_EQ(c.ready, control->CanMonitor()) << c.name;
        EXPECT_EQ(c.ready, control->StartMonitoring()) << c.name;
        EXPECT_TRUE(control->HasSensors()) << c.name;
        control->Stop();
    }
    // With no hardware manager the questions must still be answered, with false. Playback is the
    // exception: it depends on having a run and becomes possible as soon as one is created.
    hardware.reset();
    EXPECT_FALSE(control->CanRecord()) << "no hardware manager";
    EXPECT_FALSE(control->HasSensors());
    EXPECT_FALSE(control->IsHardwareReady());
    ZNumberedObjectID run;
    EXPECT_FALSE(control->RecordNewRun(run));
    EXPECT_FALSE(control->CanPlayBack()) << "no runs";
    control->CreateRun();
    EXPECT_TRUE(control->CanPlayBack());
}

// Without a run, the playback controller logs its refusal first and the control then logs its own.
// The attempt ends with StateChanged 0>0, like a failed recording start.
TEST_F(ExperimentControlTest, PlaybackNeedsACurrentRun)
{
    EXPECT_FALSE(control->ChangeState(PlayingBack));
    EXPECT_EQ(QStringList({"NoCurrentRun ZPlaybackController.cpp", "NoCurrentRun ZExperimentControl.cpp"}),
              LoggedErrors());
    EXPECT_EQ(QStringList{"StateChanged 0>0 run 0 mode 1 flag 0"},
              events->Matching(QStringLiteral("StateChanged")));

    control->CreateRun();
    control->GetActiveSettings()->SetPlaybackRun(ZNumberedObjectID(QStringLiteral("Run"), 1));
    ASSERT_TRUE(control->ChangeState(PlayingBack));
    EXPECT_TRUE(control->IsPlayingBack());
    EXPECT_FALSE(control->IsSampling());
    EXPECT_EQ(1, runControl.CountCalls(QStringLiteral("BeginReplay 1 1")));
    // Playback asks for level 2, whereas recording asks for level 1.
    EXPECT_EQ(2, LastPowerLevel());
    control->Stop();
    EXPECT_EQ(1, runControl.CountCalls(QStringLiteral("EndReplay")));
    EXPECT_EQ(0, runControl.CountCalls(QStringLiteral("EndDataCollection")));
    EXPECT_EQ(0, LastPowerLevel());
}

// The reaction depends on the state more than on the code. Recording ends and reports error 13;
// monitoring goes on, with a restart for codes 2 and 3 but none for code 1; stopped and playing
// back only remember the code. An unnamed code such as 9 is handled like the others, with a
// placeholder for its name.
TEST_F(ExperimentControlTest, HardwareErrorsInEveryState)
{
    struct Case
    {
        const char* name;
        RunState state;
        int code;
        RunState after;
        int starts; // the hardware's starts after the error
        QStringList errorEvents;
    } cases[] = {
        {"overflow while recording",
         Recording,
         3,
         Stopped,
         0,
         {"Error 13 Hardware error detected: \"DataOverflowError\""}},
        {"read error while recording",
         Recording,
         2,
         Stopped,
         0,
         {"Error 13 Hardware error detected: \"DataReadError\""}},
        {"unnamed code while recording",
         Recording,
         9,
         Stopped,
         0,
         {"Error 13 Hardware error detected: \"***Bad value***\""}},
        {"overflow while monitoring", Monitoring, 3, Monitoring, 1, {}},
        {"read error while monitoring", Monitoring, 2, Monitoring, 1, {}},
        {"general error while monitoring", Monitoring, 1, Monitoring, 0, {}},
        {"overflow while stopped", Stopped, 3, Stopped, 0, {}},
        {"overflow while playing back", PlayingBack, 3, PlayingBack, 0, {}},
    };
    // Lets run 1 outlive the stop that the error causes, so it is not deleted as an empty run.
    runControl.runsWithData.insert(1);
    for (const Case& c : cases) {
        Enter(*control, c.state);
        events->lines.clear();
        // Drops the start made on entering the state, so that a count of 1 below means a restart
        // after the error.
        hardware->calls.clear();
        hardware->RaiseError(c.code);
        EXPECT_EQ(c.after, control->GetState()) << c.name;
        EXPECT_EQ(c.code, control->GetLastHardwareError()) << c.name;
        EXPECT_EQ(c.starts, hardware->CountCalls(QStringLiteral("StartSampling 0"))) << c.name;
        EXPECT_EQ(c.errorEvents, events->Matching(QStringLiteral("Error"))) << c.name;
        if (!c.errorEvents.isEmpty()) {
            // The error is reported once the recording has ended.
            EXPECT_EQ(QStringLiteral("StateChanged 2>0 run 1 mode 1 flag 0"), events->lines.at(1)) << c.name;
            EXPECT_EQ(c.errorEvents.first(), events->lines.last()) << c.name;
            EXPECT_EQ(0, LastPowerLevel()) << c.name;
        }
        control->Stop();
        // Clears the list so that the next recording is number 1 again, which both runsWithData
        // and the expected event text rely on.
        control->DeleteAllRuns(false, 0);
    }
    EXPECT_TRUE(messages.GetLines().contains(
        QStringLiteral("ExperimentControl: Hardware error 3 ( DataOverflowError ) detected.")));
    EXPECT_TRUE(messages.GetLines().contains(
        QStringLiteral("ExperimentControl: Hardware error 9 ( ***Bad value*** ) detected.")));
}

// The first start succeeds and only the restart fails. The last error is then 5, from the failed
// restart, and no longer the 3 that set it off.
TEST_F(ExperimentControlTest, MonitoringThatCannotRestartAfterAnErrorStops)
{
    ASSERT_TRUE(control->StartMonitoring());
    hardware->startResult = Zuzer::ZuzerError::FailedToStartSampling;
    hardware->RaiseError(Zuzer::ZuzerError::DataOverflowError);
    EXPECT_EQ(Stopped, control->GetState());
    EXPECT_EQ(5, control->GetLastHardwareError());
    EXPECT_EQ(0, LastPowerLevel());
}

// The run control opens run -4 before the hardware is started, so a refused start has to be
// followed by EndDataCollection or the run would stay open.
TEST_F(ExperimentControlTest, FailedMonitoringStartClosesTheMonitorRun)
{
    hardware->startResult = Zuzer::ZuzerError::FailedToStartSampling;
    EXPECT_FALSE(control->StartMonitoring());
    EXPECT_EQ(Stopped, control->GetState());
    EXPECT_EQ(
        (QStringList{"DeleteRun 1 -4 0 0", "BeginDataCollection 1 -4 * 3 0 0 max", "EndDataCollection"}),
        runControl.calls);
    EXPECT_EQ(0, LastPowerLevel());
}

// The settings in use are bound to the run when it starts and let go when it stops. Both refusals
// are tried, the announced one and the silent one, because neither may release them early.
TEST_F(ExperimentControlTest, RefusedChangeInTheMiddleOfARunKeepsTheRunSettings)
{
    ZExperimentSettings* first = control->CreateSettings(1, false);
    control->SetActiveSettingsId(1);
    RecordRun();
    ASSERT_EQ(1, control->GetRunSettingsId());
    ASSERT_EQ(first, control->GetRunSettings());

    EXPECT_FALSE(control->ChangeState(Monitoring));
    EXPECT_FALSE(control->ChangeState(Recording));
    EXPECT_EQ(1, control->GetRunSettingsId()) << "a refused request does not clear the run's settings";
    EXPECT_EQ(first, control->GetRunSettings());
    // So the recording's rate stays held.
    const SamplingRate rate = first->GetCommonSamplingRate();
    first->IncreaseCommonSamplingRate();
    EXPECT_TRUE(first->GetCommonSamplingRate().IsSamePeriod(rate));

    control->Stop();
    EXPECT_EQ(0, control->GetRunSettingsId());
    EXPECT_EQ(ZExperimentSettings::GetDefaultSettings(), control->GetRunSettings());
}

// Whatever ends a run, the power level must be back at 0 at once. The rows cover ordinary stops as
// well as ends that come from a hardware error, a disconnected sensor, the hardware stopping by
// itself and the subsystem being stopped.
TEST_F(ExperimentControlTest, PowerRequestsAreReleasedOnEveryWayOut)
{
    struct Case
    {
        const char* name;
        std::function<void(ExperimentControlTest&)> enter;
        std::function<void(ExperimentControlTest&)> leave;
        int level;
    } cases[] = {
        {"recording stopped", [](ExperimentControlTest& t) { t.RecordRun(); },
         [](ExperimentControlTest& t) { t.control->Stop(); }, 1},
        {"recording ended by a hardware error", [](ExperimentControlTest& t) { t.RecordRun(); },
         [](ExperimentControlTest& t) { t.hardware->RaiseError(3); }, 1},
        {"recording ended by the sensor going", [](ExperimentControlTest& t) { t.RecordRun(); },
         [](ExperimentControlTest& t) {
             Zuzer::SensorEventArgs args(t.sensor);
             t.hardware->SensorDisconnected.Raise(*t.hardware, args);
         },
         1},
        {"sampling stopped by the hardware", [](ExperimentControlTest& t) { t.RecordRun(); },
         [](ExperimentControlTest& t) { t.hardware->StopSampling(true, false); }, 1},
        {"monitoring stopped", [](ExperimentControlTest& t) { t.control->StartMonitoring(); },
         [](ExperimentControlTest& t) { t.control->Stop(); }, 2},
        {"playback stopped",
         [](ExperimentControlTest& t) {
             t.control->CreateRun();
             t.control->ChangeState(PlayingBack);
         },
         [](ExperimentControlTest& t) { t.control->Stop(); }, 2},
        {"subsystem stopped while recording", [](ExperimentControlTest& t) { t.RecordRun(); },
         [](ExperimentControlTest& t) {
             t.control->StopSubsystem();
             // Started again so that the clean-up after the row works on a running control.
             t.control->StartSubsystem();
         },
         1},
    };
    for (const Case& c : cases) {
        c.enter(*this);
        EXPECT_EQ(c.level, LastPowerLevel()) << c.name;
        c.leave(*this);
        // Checked before the clean-up below, since the Stop there could release the power itself
        // and hide a missing release.
        EXPECT_EQ(0, LastPowerLevel()) << c.name;
        control->Stop();
        control->DeleteAllRuns(false, 0);
        // Stopping the subsystem does not tell the hardware, so its sampling flag is reset by
        // hand.
        hardware->sampling = false;
    }
}

// Runs requests from inside event handlers, where the control is partly through a change. The
// scenarios build on each other: empty runs are kept from the first one on, so the recordings
// leave runs behind for the later deletion.
TEST_F(ExperimentControlTest, SubscribersMayCallBackIntoTheControl)
{
    // The game's pattern: on the stopped event, read the state and the run
    // and delete the run.
    QList<int> seen;
    events->onEvent = [&](const QString& line) {
        if (line.startsWith(QStringLiteral("StateChanged 2>0"))) {
            seen.append(control->GetState());
            control->DeleteRun(control->GetCurrentRunId(), false, 0);
        }
    };
    // With empty runs kept, the empty list below can only result from the subscriber's own
    // deletion.
    control->SetKeepEmptyRuns(true);
    RecordRun();
    control->Stop();
    EXPECT_EQ(QList<int>{Stopped}, seen);
    EXPECT_TRUE(control->GetRunNumbers().isEmpty());

    // Stopping from StateChanging of a stop: the hardware is stopped once and
    // the request reports success.
    bool stopped = false;
    events->onEvent = [&](const QString& line) {
        if (!stopped && line.startsWith(QStringLiteral("StateChanging 2>0"))) {
            stopped = true;
            control->Stop();
        }
    };
    RecordRun();
    hardware->calls.clear();
    events->lines.clear();
    control->Stop();
    EXPECT_EQ(Stopped, control->GetState());
    EXPECT_EQ(1, hardware->CountCalls(QStringLiteral("StopSampling 1 0")));
    EXPECT_EQ(1, events->Matching(QStringLiteral("StateChanged")).size());

    // A change asked for from inside a transition is refused; the transition ends.
    events->onEvent = [&](const QString& line) {
        if (line.startsWith(QStringLiteral("RunCreated"))) {
            ZNumberedObjectID nested;
            EXPECT_FALSE(control->RecordNewRun(nested));
            // This Stop has no effect either: the transition that raised RunCreated runs to its
            // end, and the control is Recording afterwards.
            control->Stop();
        }
    };
    const int run = RecordRun();
    EXPECT_EQ(Recording, control->GetState());
    // The hardware log was last cleared during the previous scenario, after its start, so the
    // single start counted here is that of this recording.
    EXPECT_EQ(1, hardware->CountCalls(QStringLiteral("StartSampling 0")));
    events->onEvent = nullptr;
    control->Stop();

    // A new recording started by the stopped event, and a run deleted by the
    // deletion event of another.
    events->onEvent = [&](const QString& line) {
        if (line.startsWith(QStringLiteral("StateChanged 2>0"))) {
            events->onEvent = nullptr;
            ZNumberedObjectID next;
            EXPECT_TRUE(control->RecordNewRun(next));
        }
    };
    RecordRun();
    control->Stop();
    // Stop returns with the control recording again, so a caller can't take Stopped for granted
    // while subscribers may start a new run. The second Stop ends that new recording.
    EXPECT_EQ(Recording, control->GetState());
    control->Stop();

    events->onEvent = [&](const QString& line) {
        if (line.startsWith(QStringLiteral("RunDeleted ")))
            control->DeleteLastRun(false, 0);
    };
    // Each deletion raises RunDeleted, whose handler deletes the last remaining run, and so on
    // until the list is empty. The control must cope with its run list shrinking during the event.
    control->DeleteRun(ZNumberedObjectID(QStringLiteral("Run"), run), false, 0);
    EXPECT_TRUE(control->GetRunNumbers().isEmpty());

    // A follower that deletes the run while its recording starts: the
    // recording goes on without a run and ends cleanly.
    events->onEvent = [&](const QString& line) {
        if (line.startsWith(QStringLiteral("CurrentRunChanged")))
            control->DeleteRun(control->GetCurrentRunId(), false, 0);
    };
    ZNumberedObjectID deletedRun;
    control->RecordNewRun(deletedRun);
    events->onEvent = nullptr;
    EXPECT_EQ(Recording, control->GetState());
    EXPECT_TRUE(control->GetRunNumbers().isEmpty());
    control->Stop();
    EXPECT_EQ(Stopped, control->GetState());
    EXPECT_EQ(0, LastPowerLevel());

    // An error subscriber that starts monitoring at once.
    events->onEvent = [&](const QString& line) {
        if (line.startsWith(QStringLiteral("Error 13")))
            control->StartMonitoring();
    };
    RecordRun();
    hardware->RaiseError(Zuzer::ZuzerError::DataOverflowError);
    // Monitoring can start from within the error event because that event is raised after the
    // recording has ended; from Recording the change would be refused.
    EXPECT_EQ(Monitoring, control->GetState());
    events->onEvent = nullptr;
}

// StopSubsystem clears the control's own data: state, current run, settings and the subscribers of
// its events. It makes no hardware call even while recording, so code that relies on the hardware
// being stopped has to call Stop first.
TEST_F(ExperimentControlTest, StoppingTheSubsystemResetsWithoutTellingTheHardware)
{
    control->CreateSettings(1, false);
    control->SetActiveSettingsId(1);
    RecordRun();
    hardware->calls.clear();
    control->StopSubsystem();

    EXPECT_EQ(Stopped, control->GetState());
    EXPECT_EQ(ZNumberedObjectID::Null(), control->GetCurrentRunId());
    EXPECT_EQ(0, control->GetActiveSettingsId());
    EXPECT_EQ(nullptr, control->FindSettings(1));
    EXPECT_TRUE(hardware->calls.isEmpty());
    EXPECT_EQ(0, control->StateChanged.GetHandlerCount());
    EXPECT_EQ(0, control->RunCreated.GetHandlerCount());
    EXPECT_EQ(0, control->ErrorOccurred.GetHandlerCount());
    control->StartSubsystem();
}

// Unlike stopping the subsystem, shutdown does stop the hardware. It also takes the control's
// handlers off the hardware events, which matters because the hardware outlives the control.
TEST_F(ExperimentControlTest, ShutdownDeletesTheControlAndLeavesTheHardware)
{
    RecordRun();
    control->ShutdownSubsystem();
    // The object is gone after the shutdown, so the fixture's pointer must not be used until
    // Instance supplies a new one.
    control = nullptr;
    EXPECT_FALSE(hardware->sampling) << "shutdown stops the run first";
    EXPECT_EQ(0, hardware->HardwareError.GetHandlerCount());
    EXPECT_EQ(0, hardware->SamplingStopped.GetHandlerCount());
    // Raised with no control left; a handler still attached would be called on a deleted object.
    hardware->RaiseError(3);

    // A later Instance builds a fresh control.
    control = ZExperimentControl::Instance();
    EXPECT_EQ(Stopped, control->GetState());
    control->StartSubsystem();
}

} // namespace
