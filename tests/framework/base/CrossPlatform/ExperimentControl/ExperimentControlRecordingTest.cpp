/*
 * Checks the ways data gets into a run: recording under start and stop conditions, harvesting
 * logged data, and taking manual samples. For the conditions, a test pushes timer or column values
 * and watches the control move between its states. A start happens inside the push, while a stop
 * is carried out by the event loop, so tests run the loop before they expect the Stopped state.
 * The fakes note each call as text, and the tests compare these lines or count them.
 */
#include "ExperimentControl/ZStartStopCondition.h"
#include "ExperimentControlFixture.h"
#include "HardwareInterfaces/DownloadLoggedDataQueryArgs.h"

using namespace ExperimentControls;
using Namespaces::ZNumberedObjectID;

namespace {

// Adds the default document to the recording fixture. Its active settings have a start condition
// that waits for timer value 0 and a stop condition at 10.
class RecordingRoadTest : public RecordingTest
{
public:
    void SetUp() override
    {
        RecordingTest::SetUp();
        LoadDefaultDocument();
        // A failed assertion here also keeps the test body from running, so the tests can rely on
        // settings 1 being active.
        ASSERT_EQ(1, control->GetActiveSettingsId());
        // Loading the document may leave lines of its own, and several tests compare whole lists.
        events->lines.clear();
        runControl.calls.clear();
    }
    ZExperimentSettings* Active() { return control->GetActiveSettings(); }
    // A line such as "StateChanged 1>2" gives the old and the new state: 0 is Stopped, 1
    // WaitingForStart and 2 Recording.
    QStringList StateChanges() const { return events->Matching(QStringLiteral("StateChanged")); }
};

TEST_F(RecordingRoadTest, TheGameRoadWaitsForTheStartAndStopsAtTen)
{
    ZNumberedObjectID run;
    // The call succeeds although the control is only waiting; true does not mean that recording
    // has begun.
    ASSERT_TRUE(control->RecordNewRun(run));
    EXPECT_EQ(1, run.GetNumber());
    EXPECT_EQ(WaitingForStart, control->GetState());
    // The final 10 is the stop time, known in advance because the stop condition watches the
    // timer.
    EXPECT_TRUE(runControl.calls.contains(QStringLiteral("BeginDataCollection 1 1 Run 1 4 3 1 10")))
        << runControl.calls.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QStringList{"StateChanged 0>1 run 1 mode 1 flag 0"}, StateChanges());
    EXPECT_EQ(1, hardware->CountCalls(QStringLiteral("StartSampling 0")));
    EXPECT_TRUE(Active()->GetStartCondition()->IsActive()) << "the run copy's conditions fire, not these";
    // The new run became current before the control left Stopped: starting
    // a run is no change of run under a recording.
    EXPECT_TRUE(events->lines.contains(QStringLiteral("CurrentRunChanged 1")))
        << events->lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QStringList(), LoggedErrors());

    // The count-down: the timer runs from -3 towards 0.
    PushTimer({-3.0, -2.0, -1.0, -0.05});
    EXPECT_EQ(WaitingForStart, control->GetState());
    // 0 fires the start condition inside the push, without the event loop. The 0.05 behind it must
    // not trigger a second start, hence the count of one below.
    PushTimer({0.0, 0.05});
    EXPECT_EQ(Recording, control->GetState());
    EXPECT_EQ(1, runControl.CountCalls(QStringLiteral("StartTriggeredRun 3 0")));
    EXPECT_EQ((QStringList{"StateChanged 0>1 run 1 mode 1 flag 0", "StateChanged 1>2 run 1 mode 1 flag 1"}),
              StateChanges());

    // 9.95 is still below 10, so nothing stops.
    PushTimer({5.0, 9.95});
    EXPECT_EQ(Recording, control->GetState());
    // Marks run 1 as holding data. Without this the stop would delete it as an empty run, and the
    // list of run numbers below would not contain it.
    runControl.runsWithData.insert(1);
    PushTimer({10.0, 10.05});
    // Not inside the append that passed the threshold: the stop comes from the event loop.
    EXPECT_EQ(Recording, control->GetState());
    EXPECT_EQ(0, runControl.CountCalls(QStringLiteral("EndDataCollection")));
    // The stop time is that of the value that reached the threshold, 10, not the later 10.05 from
    // the same push.
    EXPECT_EQ(1, runControl.CountCalls(QStringLiteral("SetStopTime 10")));
    RunEventLoop();
    EXPECT_EQ(Stopped, control->GetState());
    EXPECT_EQ(QStringLiteral("StateChanged 2>0 run 1 mode 1 flag 1"), StateChanges().last());
    EXPECT_EQ(1, runControl.CountCalls(QStringLiteral("EndDataCollection")));
    EXPECT_EQ(QList<int>{1}, control->GetRunNumbers());
    // Values past the threshold after the stop change nothing: the three changes remain 0>1, 1>2
    // and 2>0.
    PushTimer({10.1, 11.0});
    RunEventLoop();
    EXPECT_EQ(3, StateChanges().size()) << "a fired condition fires once";
}

TEST_F(RecordingRoadTest, AStartConditionThatIsNotActiveRecordsAtOnce)
{
    // With no condition to wait for, the state goes straight from 0 to 2 and WaitingForStart is
    // never entered.
    Active()->GetStartCondition()->SetActive(false);
    ZNumberedObjectID run;
    ASSERT_TRUE(control->RecordNewRun(run));
    EXPECT_EQ(Recording, control->GetState());
    EXPECT_TRUE(runControl.calls.contains(QStringLiteral("BeginDataCollection 1 1 Run 1 1 0 0 10")));
    EXPECT_EQ(QStringList{"StateChanged 0>2 run 1 mode 1 flag 0"}, StateChanges());
    // 9.9 stays below the threshold and 10.0 reaches it, so the stop condition works without an
    // active start condition.
    PushTimer({9.9, 10.0});
    RunEventLoop();
    EXPECT_EQ(Stopped, control->GetState());
}

TEST_F(RecordingRoadTest, AStopOnAnotherSourceLeavesTheRunWithoutAStopTime)
{
    const QUuid column = AddColumn();
    Active()->GetStartCondition()->SetActive(false);
    // Moves the stop condition from the timer to the column. When the column will reach the
    // threshold cannot be known in advance, so the run opens with "max" instead of 10.
    ASSERT_EQ(0, Active()->GetStopCondition()->SetDataSource(column));
    ZNumberedObjectID run;
    ASSERT_TRUE(control->RecordNewRun(run));
    EXPECT_TRUE(runControl.calls.contains(QStringLiteral("BeginDataCollection 1 1 Run 1 1 0 0 max")));
    // Each pair is a time and a value: 9 is below the threshold of 10, and 11 passes it at time
    // 0.6, which becomes the stop time.
    Push(column, {{0.5, 9.0}, {0.6, 11.0}});
    RunEventLoop();
    EXPECT_EQ(Stopped, control->GetState());
    EXPECT_EQ(1, runControl.CountCalls(QStringLiteral("SetStopTime 0.6")));
}

TEST_F(RecordingRoadTest, TheManualModeArmsNoCondition)
{
    Active()->SetRecordingMode(RecordingMode::Manual);
    ZNumberedObjectID run;
    ASSERT_TRUE(control->RecordNewRun(run));
    EXPECT_EQ(Recording, control->GetState());
    // No live bundle means that no condition is watching the data.
    EXPECT_TRUE(bundles.live.isEmpty());
    // 20 is well past the stop threshold of 10, yet the recording goes on, even after the event
    // loop has run.
    PushTimer({0.0, 20.0});
    RunEventLoop();
    EXPECT_EQ(Recording, control->GetState());
}

TEST_F(RecordingRoadTest, StoppingWhileWaitingDisarmsAndDropsTheEmptyRun)
{
    ZNumberedObjectID run;
    ASSERT_TRUE(control->RecordNewRun(run));
    // The waiting start condition holds one watch bundle, which the end of the test expects to be
    // gone.
    ASSERT_EQ(1, bundles.live.size());
    control->Stop();
    EXPECT_EQ(Stopped, control->GetState());
    EXPECT_TRUE(control->GetRunNumbers().isEmpty()) << "a run stopped before its data goes";
    EXPECT_EQ(1, runControl.CountCalls(QStringLiteral("DeleteRun 1 1 0 7")));
    // The bundle's removal is only pending after the stop, so it must be flushed before the list
    // is checked.
    repository->FlushPendingDeletions();
    EXPECT_TRUE(bundles.live.isEmpty()) << "the watch bundle goes with the disarmed condition";
    // These values would have fired the start condition had it still been armed.
    PushTimer({0.0, 1.0});
    EXPECT_EQ(Stopped, control->GetState());
    EXPECT_EQ(0, runControl.CountCalls(QStringLiteral("StartTriggeredRun")));
}

TEST_F(RecordingRoadTest, EmptyRunsAreKeptOnlyWhenAsked)
{
    Active()->GetStartCondition()->SetActive(false);
    // The first pass expects the new run to be deleted once, the second expects no deletion and
    // the run still listed.
    for (bool keep : {false, true}) {
        control->SetKeepEmptyRuns(keep);
        // Cleared in each pass so that the count covers only this pass's stop.
        runControl.calls.clear();
        ZNumberedObjectID run;
        ASSERT_TRUE(control->RecordNewRun(run));
        control->Stop();
        EXPECT_EQ(keep ? 0 : 1,
                  runControl.CountCalls(QStringLiteral("DeleteRun 1 %1 0 7").arg(run.GetNumber())))
            << keep;
        EXPECT_EQ(keep, control->GetRunNumbers().contains(run.GetNumber())) << keep;
    }
    // A run continued (start kind 3) is never deleted as empty.
    const int kept = control->GetRunNumbers().last();
    // Switched off again, so the run survives because it was continued and not because of the
    // setting.
    control->SetKeepEmptyRuns(false);
    control->RecordIntoRun(ZNumberedObjectID(QStringLiteral("Run"), kept));
    control->Stop();
    EXPECT_TRUE(control->GetRunNumbers().contains(kept));
}

TEST_F(RecordingRoadTest, AFailedStartWhileWaitingDeletesTheNewRunOnce)
{
    // The hardware refuses to sample after the run has already been made, so the control has to
    // undo the run and its data collection.
    hardware->startResult = Zuzer::ZuzerError::FailedToStartSampling;
    ZNumberedObjectID run;
    EXPECT_FALSE(control->RecordNewRun(run));
    EXPECT_EQ(Stopped, control->GetState());
    EXPECT_TRUE(control->GetRunNumbers().isEmpty());
    // The run is both failed and empty, and either could be a reason to delete it; the count of
    // one shows that this happens only once.
    EXPECT_EQ(1, runControl.CountCalls(QStringLiteral("DeleteRun 1 1")));
    EXPECT_EQ(1, runControl.CountCalls(QStringLiteral("EndDataCollection")));
    EXPECT_EQ(QStringList{"RunDeleted 1"}, events->Matching(QStringLiteral("RunDeleted")));
}

// ---- harvesting ----

TEST_F(RecordingTest, HarvestingMakesARunOfLoggedDataWithoutTheStateMachine)
{
    std::vector<Zuzer::ISensor*> sensors{sensor};
    ZNumberedObjectID run;
    // The last argument false asks for a download; true, used in the next test, only opens and
    // closes a run.
    ASSERT_TRUE(control->StartHarvestingData(sensors, run, false));
    EXPECT_EQ(1, run.GetNumber());
    EXPECT_EQ(Stopped, control->GetState());
    EXPECT_TRUE(hardware->downloadAnswered) << "the control says yes to the download while it harvests";
    // The whole list is compared: no ordinary data collection is begun and no run is deleted.
    EXPECT_EQ((QStringList{"BeginLoggedDataCollection 1", "EndLoggedDataCollection"}), runControl.calls);
    EXPECT_EQ(QStringList{"RunCreated 1"}, events->Matching(QStringLiteral("RunCreated")));
    EXPECT_EQ(run, control->GetCurrentRunId());
    // The shortened text matches any event line with this stem, so no kind of state event may
    // appear.
    EXPECT_TRUE(events->Matching(QStringLiteral("StateChang")).isEmpty());

    // Outside a harvest the question stays unanswered.
    Zuzer::DownloadLoggedDataQueryArgs query;
    // Raised by hand after the harvest has ended. The flag keeps its initial false because the
    // control answers only during a harvest.
    hardware->DownloadLoggedDataQuery.Raise(*hardware, query);
    EXPECT_FALSE(query.mDownloadData);
}

TEST_F(RecordingTest, AFailedHarvestDeletesItsRun)
{
    hardware->exportResult = false;
    std::vector<Zuzer::ISensor*> sensors{sensor};
    ZNumberedObjectID run;
    EXPECT_FALSE(control->StartHarvestingData(sensors, run, false));
    EXPECT_TRUE(control->GetRunNumbers().isEmpty());
    EXPECT_EQ(1, runControl.CountCalls(QStringLiteral("DeleteRun 1 1 0 4")));
    // The collection is closed even though the download failed, and the run is deleted as well.
    EXPECT_EQ(1, runControl.CountCalls(QStringLiteral("EndLoggedDataCollection")));
    // The run is announced only after a successful harvest, so listeners never hear of this one.
    EXPECT_TRUE(events->Matching(QStringLiteral("RunCreated")).isEmpty());

    // Opening only makes and closes the run without a download.
    hardware->calls.clear();
    // Succeeds although the export is still set to fail, which shows that no download is tried.
    EXPECT_TRUE(control->StartHarvestingData(sensors, run, true));
    EXPECT_EQ(0, hardware->CountCalls(QStringLiteral("ExportSensorsLoggedData 1")));
    EXPECT_TRUE(runControl.calls.contains(QStringLiteral("BeginLoggedManualDataCollection 1")));
    EXPECT_TRUE(runControl.calls.contains(QStringLiteral("EndLoggedManualDataCollection")));
}

// ---- manual targets ----

TEST_F(RecordingTest, ManualSamplesAdvanceTheirTargets)
{
    // The three targets have different tokens and the indexes 0, 4 and 7, so each written value
    // can be traced to its target.
    ZData::ZManualSamplingTarget first;
    first.token = repository->GetAnySourceToken();
    first.sampleIndex = 0;
    // Copies the first target, then replaces the token and index so that no two targets are alike.
    ZData::ZManualSamplingTarget second = first;
    second.token = ZDataToken(QUuid::createUuid(), QUuid(), 1001, -1);
    second.sampleIndex = 4;
    ZData::ZManualSamplingTarget third = first;
    third.token = ZDataToken(QUuid::createUuid(), QUuid(), 1001, -1);
    third.sampleIndex = 7;

    int announced = 0;
    ZExperimentControl& c = *control;
    struct Counter : ZEventHandlerHost
    {
        // Must point to the counter before the handler is attached, since each event writes
        // through it.
        int* count;
        void On(ExperimentControls::IExperimentControl&, ZActiveManualTargetsEventArgs&) { ++*count; }
    } counter;
    counter.count = &announced;
    c.ActiveManualTargetsChanged.AddHandler(MakeDelegate(&counter, &Counter::On));
    control->SetActiveManualTargets({first, second, third});
    control->SetActiveManualTargets({first, second, third});
    EXPECT_EQ(1, announced) << "the same list again is no change";
    EXPECT_EQ(1, runControl.CountCalls(QStringLiteral("SetManualSamplingTargets")));

    // Only in the Manual mode.
    control->RecordManualSample();
    // Outside the Manual mode the sample is refused with a logged error.
    EXPECT_EQ(QStringList{"ValidInManualRecordingModeOnly ZRunRecorder.cpp"}, LoggedErrors());
    control->GetActiveSettings()->SetRecordingMode(RecordingMode::Manual);
    // The timer's current value is what gets written to each of the three targets.
    timer->m_value = ZDataValue(2.5);
    // The second target fails: it and every target after it keep their index.
    runControl.manualSampleResults = {0, 12, 0};
    control->RecordManualSample();
    // All three targets are written; the failure of the second does not stop the third from being
    // tried.
    EXPECT_EQ((QStringList{"SetManualSampleValue 0 2.5", "SetManualSampleValue 4 2.5",
                           "SetManualSampleValue 7 2.5"}),
              runControl.calls.filter(QStringLiteral("SetManualSampleValue")));
    const ZData::ZManualSamplingTargets targets = control->GetActiveManualTargets();
    ASSERT_EQ(3u, targets.size());
    // Only the first target advances, from 0 to 1. The third stays at 7 although its own write
    // returned 0, because it comes after the failed one.
    EXPECT_EQ(1, targets[0].sampleIndex);
    EXPECT_EQ(4, targets[1].sampleIndex);
    EXPECT_EQ(7, targets[2].sampleIndex);
}

} // namespace
