/*
 * Tests how the experiment control numbers, hides, restores and names its runs, and how playback,
 * monitoring, sensor and interface notices and the settings sets act on them. A test calls the
 * control or raises a hardware event, then compares three records: the events the control raised,
 * the calls it made to the run control and the errors it logged. Order matters in these lists, so
 * they are often cleared just before the step under test. Run names and ids live in the run
 * parameter store, which the control asks instead of keeping its own copy.
 */
#include "ExperimentControlFixture.h"
#include "ExperimentControlTestValues.h"

#include "DataStore/RunParameters/ZRunParameterIds.h"

using Namespaces::ZNumberedObjectID;

namespace {

TEST_F(ExperimentControlTest, RunsAreNumberedFromTheLastInUse)
{
    EXPECT_EQ(1, control->CreateRun());
    EXPECT_EQ(2, control->CreateRun());
    EXPECT_EQ(3, control->CreateRun());
    // The run created last becomes the current one without a separate call.
    EXPECT_EQ(RunNo(3), control->GetCurrentRunId());
    // Writing a new run's name in the run parameters is a renaming too.
    EXPECT_EQ((QStringList{"RunRenamed 0", "CurrentRunChanged 1", "RunCreated 1", "RunRenamed 1",
                           "CurrentRunChanged 2", "RunCreated 2", "RunRenamed 2", "CurrentRunChanged 3",
                           "RunCreated 3"}),
              events->lines);
    EXPECT_EQ(QStringLiteral("DefineRun 1 2 Run 2"), runControl.calls.at(1));

    // Deleting run 2 leaves a gap that is not filled: 3 is still the last in use, so the next run
    // is 4. Once 4 and 3 are gone, 1 is the last, and number 2 is given out again.
    control->DeleteRun(RunNo(2), false, 0);
    EXPECT_EQ((QList<int>{1, 3}), control->GetRunNumbers());
    EXPECT_EQ(4, control->CreateRun());
    control->DeleteRun(RunNo(4), false, 0);
    control->DeleteRun(RunNo(3), false, 0);
    EXPECT_EQ(2, control->CreateRun()) << "the next number is the last in use + 1";

    const QMap<int, ZNumberedObjectID> map = control->GetRunIdMap();
    EXPECT_EQ((QList<int>{1, 2}), map.keys());
    EXPECT_EQ(RunNo(2), map.value(2));
}

TEST_F(ExperimentControlTest, RestorableDeletionHidesARunUntilItIsRestoredInPlace)
{
    for (int i = 0; i < 3; ++i)
        control->CreateRun();
    // Has to be read while the run is visible; the checks below need it to find the hidden run and
    // to restore it.
    const QUuid parameterId = control->GetRunParameterId(RunNo(2));
    ASSERT_FALSE(parameterId.isNull());
    events->lines.clear();
    runControl.calls.clear();

    // The restorable flag goes on to the run control as the 1 before the final 0 in the recorded
    // call.
    control->DeleteRun(RunNo(2), true, 0);
    EXPECT_EQ((QList<int>{1, 3}), control->GetRunNumbers());
    EXPECT_EQ(QList<int>{2}, control->GetHiddenRunNumbers());
    EXPECT_EQ(QStringList{"RunDeletedRestorable 2"}, events->lines);
    EXPECT_EQ(QStringList{"DeleteRun 1 2 1 0"}, runControl.calls);
    EXPECT_EQ(RunNo(2), control->FindRunByParameterId(parameterId)) << "hidden runs are searched too";

    // Restoring takes the number together with the parameter id, and puts run 2 back between 1 and
    // 3 instead of at the end.
    control->RestoreRun(2, parameterId);
    EXPECT_EQ((QList<int>{1, 2, 3}), control->GetRunNumbers()) << "back at its place";
    EXPECT_EQ(parameterId, control->GetRunParameterId(RunNo(2)));
    EXPECT_EQ(QStringLiteral("Run 2"), control->GetRunNameByNumber(2));
    EXPECT_TRUE(control->GetHiddenRunNumbers().isEmpty());
    EXPECT_EQ(QStringLiteral("RestoreRun ") + parameterId.toString(), runControl.calls.last());
    EXPECT_EQ(QStringLiteral("RunRestored 2"), events->lines.last());

    // Restoring a run that is not hidden changes nothing.
    events->lines.clear();
    runControl.calls.clear();
    // Run 2 is visible again by now and run 7 was never created, so neither is in the hidden list.
    control->RestoreRun(2, parameterId);
    control->RestoreRun(7, parameterId);
    EXPECT_TRUE(events->lines.isEmpty());
    EXPECT_TRUE(runControl.calls.isEmpty());

    // A hidden number that is issued again can no longer come back.
    control->DeleteRun(RunNo(3), true, 0);
    // With 3 hidden, the last number in use is 2, so the new run becomes 3 and the hidden entry
    // with that number is dropped.
    EXPECT_EQ(3, control->CreateRun());
    EXPECT_TRUE(control->GetHiddenRunNumbers().isEmpty());
    // An id that belongs to no run gives the null id instead of an error.
    EXPECT_EQ(ZNumberedObjectID::Null(), control->FindRunByParameterId(QUuid::createUuid()));
}

TEST_F(ExperimentControlTest, DeletingWithoutRunsLogsNoRunsExits)
{
    control->DeleteLastRun(false, 0);
    control->DeleteRun(RunNo(1), true, 0);
    control->DeleteAllRuns(false, 0);
    // Three deletions but two entries: one of the calls finds nothing to do without logging it. No
    // event is raised and the run control is not called.
    EXPECT_EQ((QStringList{"NoRunsExits ZRunManager.cpp", "NoRunsExits ZRunManager.cpp"}), LoggedErrors());
    EXPECT_TRUE(events->lines.isEmpty());
    EXPECT_TRUE(runControl.calls.isEmpty());
}

TEST_F(ExperimentControlTest, DeletingTheCurrentRunMakesTheLastRunCurrent)
{
    for (int i = 0; i < 3; ++i)
        control->CreateRun();
    // Run 3 is current after the creations, so run 2 is selected to make the deletion hit the
    // current run.
    control->SetCurrentRun(RunNo(2));
    control->DeleteRun(RunNo(2), false, 0);
    EXPECT_EQ(RunNo(3), control->GetCurrentRunId());
    control->DeleteRun(RunNo(1), false, 0);
    EXPECT_EQ(RunNo(3), control->GetCurrentRunId()) << "deleting another run leaves the current one";
    // Run 3 is the only one left here, so after it no run can become current and the id is null.
    control->DeleteLastRun(false, 0);
    EXPECT_EQ(ZNumberedObjectID::Null(), control->GetCurrentRunId());
    EXPECT_EQ((QStringList{"RunDeleted 2", "RunDeleted 1", "RunDeleted 3"}),
              events->Matching(QStringLiteral("RunDeleted")));

    for (int i = 0; i < 3; ++i)
        control->CreateRun();
    // The runs are hidden from the last to the first, which is the order the hidden list shows.
    control->DeleteAllRuns(true, 5);
    EXPECT_TRUE(control->GetRunNumbers().isEmpty());
    EXPECT_EQ((QList<int>{3, 2, 1}), control->GetHiddenRunNumbers());
    // Raised without a particular run, shown as 0; the flag alone chooses between the restorable
    // event and the final one.
    control->RaiseRunsEvent(true);
    control->RaiseRunsEvent(false);
    EXPECT_EQ((QStringList{"RunDeletedRestorable 0", "RunDeleted 0"}),
              events->lines.mid(events->lines.size() - 2));
}

TEST_F(ExperimentControlTest, DeletingTheLastRunWhilePlayingBackStopsAndReturnsToRecord)
{
    for (int i = 0; i < 3; ++i)
        control->CreateRun();
    ZExperimentSettings* settings = control->CreateSettings(1, false);
    control->SetActiveSettingsId(1);
    // The playback run is chosen before the tool mode is switched, because switching to playback
    // starts the replay straight away.
    settings->SetPlaybackRun(RunNo(2));
    // The playback tool mode plays the playback run back.
    settings->SetToolMode(ExperimentControls::ToolMode::Playback);
    ASSERT_TRUE(control->IsPlayingBack());
    runControl.calls.clear();

    // The replay is ended before its run is deleted, so the run control does not delete a run it
    // is still reading.
    control->DeleteRun(RunNo(2), false, 0);
    EXPECT_EQ(RunNo(1), settings->GetPlaybackRun()) << "the first remaining run is played back";
    // The settings switch their replay to the new playback run, which the
    // control then selects again.
    EXPECT_EQ(
        (QStringList{"EndReplay", "DeleteRun 1 2 0 0", "EndReplay", "BeginReplay 1 1", "BeginReplay 1 1"}),
        runControl.calls);
    EXPECT_TRUE(control->IsPlayingBack());

    control->DeleteRun(RunNo(3), false, 0);
    EXPECT_EQ(RunNo(1), settings->GetPlaybackRun()) << "another run's deletion keeps the playback run";
    // Cleared so that the check for a replay of run 0 covers this last deletion alone.
    runControl.calls.clear();
    // No run remains to be played back, so the control stops, forgets the playback run and puts
    // the tool mode back to Record.
    control->DeleteRun(RunNo(1), false, 0);
    EXPECT_TRUE(control->IsStopped());
    EXPECT_EQ(ZNumberedObjectID::Null(), settings->GetPlaybackRun());
    EXPECT_EQ(0, runControl.CountCalls(QStringLiteral("BeginReplay 1 0"))) << "no run is no replay";
    EXPECT_EQ(ExperimentControls::ToolMode::Record, settings->GetToolMode());
    EXPECT_EQ(0, LastPowerLevel());
}

TEST_F(ExperimentControlTest, RunNamesComeFromTheRunParameters)
{
    // The null id has no run behind it, and the answer is a fixed text instead of an empty name.
    EXPECT_EQ(QStringLiteral("Bad namespace type"), control->GetRunName(ZNumberedObjectID::Null()));
    control->CreateRun();
    EXPECT_EQ(QStringLiteral("Run 1"), control->GetRunNameByNumber(1));
    // From here the fake creates runs without writing their parameters, so run 2 exists but the
    // store knows no name or id for it.
    runControl.writeRunParameters = false;
    control->CreateRun();
    EXPECT_EQ(QStringLiteral("*"), control->GetRunNameByNumber(2)) << "a run without parameters";
    EXPECT_TRUE(control->GetRunParameterId(RunNo(2)).isNull());
    // Run 2 has a null parameter id itself. A search for the null id must still find nothing
    // instead of matching that run.
    EXPECT_EQ(ZNumberedObjectID::Null(), control->FindRunByParameterId(QUuid()));

    // Run 1 had a name until now. Losing the store takes the name and the id with it, which shows
    // that the control keeps no copy. This comes last because the store is gone for the rest of
    // the test.
    ZDataParameterManager::DestroyInstance();
    EXPECT_EQ(QStringLiteral("*"), control->GetRunNameByNumber(1)) << "no store at all";
    EXPECT_TRUE(control->GetRunParameterId(RunNo(1)).isNull());
}

TEST_F(ExperimentControlTest, MonitoringSamplesIntoRunMinusFour)
{
    // Before the first monitoring there is no monitor run in the store, so its name is the
    // placeholder.
    EXPECT_EQ(QStringLiteral("*"), control->GetMonitorRunName());
    ASSERT_TRUE(control->StartMonitoring());
    // What an earlier monitoring left in run -4 is deleted for good, with flag 0, before
    // collection into it begins.
    EXPECT_EQ((QStringList{"DeleteRun 1 -4 0 0", "BeginDataCollection 1 -4 * 3 0 0 max"}), runControl.calls);
    EXPECT_EQ(RunNo(-4), control->GetCurrentRunId());
    EXPECT_EQ((QStringList{"StateChanging 0>4 run 0 mode 1 flag 0", "RunRenamed 0", "RunCreated -4",
                           "CurrentRunChanged -4", "StateChanged 0>4 run -4 mode 1 flag 0"}),
              events->lines);
    EXPECT_TRUE(control->GetRunNumbers().isEmpty()) << "the monitor run is not one of the experiment's runs";
    EXPECT_EQ(2, LastPowerLevel());

    // Renaming the monitor run in the run parameters renames it here.
    ZDataParameterManager* store = ZDataParameterManager::Instance();
    // The store uses unsigned run numbers, so -4 is looked up as 4294967292.
    const QUuid monitorSet = store->GetParameterSetId(static_cast<uint32_t>(-4));
    ASSERT_FALSE(monitorSet.isNull());
    events->lines.clear();
    // The change is made in the store and not through the control, which has to notice it and
    // raise the event itself.
    store->SetParameterValue(monitorSet, ZData::RunParameterIds::RunName, QStringLiteral("Live"), true);
    EXPECT_EQ(QStringLiteral("Live"), control->GetMonitorRunName());
    EXPECT_EQ(QStringList{"RunRenamed -4"}, events->lines);

    control->Stop();
    EXPECT_EQ(0, runControl.CountCalls(QStringLiteral("DeleteRun 1 -4 0 7")))
        << "the monitor run is not deleted";
    EXPECT_EQ(1, runControl.CountCalls(QStringLiteral("EndDataCollection")));
    EXPECT_EQ(0, LastPowerLevel());

    // The next recording clears the monitor run, keeping it restorable.
    RecordRun();
    // Here the flag is 1, unlike the deletion with 0 when monitoring began, so this clearing can
    // be undone.
    EXPECT_EQ(1, runControl.CountCalls(QStringLiteral("DeleteRun 1 -4 1 0")));
}

TEST_F(ExperimentControlTest, ChangingTheCurrentRunWhileSamplingIsLoggedButDone)
{
    control->SetKeepEmptyRuns(true);
    RecordRun();
    // No run 7 exists. The number is taken as given: the call logs that sampling is under way and
    // changes the current run all the same.
    control->SetCurrentRun(RunNo(7));
    EXPECT_EQ(RunNo(7), control->GetCurrentRunId());
    EXPECT_EQ(QStringList{"CanChangeModeWhenIdleOnly ZRunManager.cpp"}, LoggedErrors());
    events->lines.clear();
    control->SetCurrentRun(RunNo(7));
    EXPECT_TRUE(events->lines.isEmpty()) << "the same run again raises nothing";
}

TEST_F(ExperimentControlTest, SensorsThatGoAndComeHideAndRestoreRunsWithoutData)
{
    for (int i = 0; i < 3; ++i)
        control->CreateRun();
    // Runs 1 and 3 hold data of sensors that are still there; run 2 only of
    // the sensor that goes.
    runControl.existingRuns = {1, 3};
    // The id is remembered before the run is hidden, to check later that the restored run is the
    // same one and not a new run with the same number.
    const QUuid secondRun = control->GetRunParameterId(RunNo(2));
    Zuzer::SensorEventArgs args(sensor);
    // On this notice the control compares its runs with those that still hold data: run 2 is no
    // longer among them and is hidden, restorable and with the value 5.
    hardware->SensorRemoved.Raise(*hardware, args);
    EXPECT_EQ((QList<int>{1, 3}), control->GetRunNumbers());
    EXPECT_EQ(QStringLiteral("DeleteRun 1 2 1 5"), runControl.calls.last());

    // A second notice of the same sensor does not hide again.
    runControl.calls.clear();
    // The sensor is already recorded as gone, so the notice leads to no further call.
    hardware->SensorRemoved.Raise(*hardware, args);
    EXPECT_TRUE(runControl.calls.isEmpty());

    // Back again: run 2 has data again and is restored with the remembered id.
    runControl.existingRuns = {1, 2, 3};
    // Only hidden runs that have data again come back, which is why the list of existing runs is
    // extended first.
    hardware->SensorPlaced.Raise(*hardware, args);
    EXPECT_EQ((QList<int>{1, 2, 3}), control->GetRunNumbers());
    EXPECT_EQ(QStringLiteral("RestoreRun ") + secondRun.toString(), runControl.calls.last());

    // A sensor that was never recorded as gone still restores what has data,
    // with the parameters the run had when it was hidden.
    const QUuid thirdRun = control->GetRunParameterId(RunNo(3));
    // Hides run 3 directly with the value 5 that a missing sensor uses, but without any notice
    // that a sensor has gone.
    control->DeleteRun(RunNo(3), true, 5);
    EXPECT_TRUE(control->GetRunParameterId(RunNo(3)).isNull()) << "the store no longer finds a hidden run";
    hardware->SensorPlaced.Raise(*hardware, args);
    EXPECT_EQ((QList<int>{1, 2, 3}), control->GetRunNumbers());
    EXPECT_EQ(QStringLiteral("RestoreRun ") + thirdRun.toString(), runControl.calls.last());
    EXPECT_EQ(thirdRun, control->GetRunParameterId(RunNo(3)));

    // A sensor going while recording ends the recording.
    RecordRun();
    // A disconnected sensor ends the recording just as well as a removed one would have to be
    // dealt with while idle; no call to Stop is needed from the test.
    hardware->SensorDisconnected.Raise(*hardware, args);
    EXPECT_TRUE(control->IsStopped());
}

TEST_F(ExperimentControlTest, InterfaceEventsKeepTheBusyMapAndStopSampling)
{
    FakeInterface first(0);
    FakeInterface second(0);
    Zuzer::InterfaceEventArgs firstArgs(&first);
    Zuzer::InterfaceEventArgs secondArgs(&second);
    hardware->InterfaceAdded.Raise(*hardware, firstArgs);
    hardware->InterfaceAdded.Raise(*hardware, secondArgs);
    // Announcing an interface only enters it as idle; connecting is what makes it busy.
    EXPECT_FALSE(control->IsAnyInterfaceBusy());

    hardware->InterfaceConnected.Raise(*hardware, secondArgs);
    EXPECT_TRUE(control->IsAnyInterfaceBusy());
    // The interface is announced a second time while busy. Starting its entry afresh would lose
    // the busy mark.
    hardware->InterfaceAdded.Raise(*hardware, secondArgs);
    EXPECT_TRUE(control->IsAnyInterfaceBusy()) << "a second announcement leaves the entry";
    EXPECT_EQ(QStringList{"HardwareStatusChanged -1>-1 run 0 mode 0 flag 0"},
              events->Matching(QStringLiteral("HardwareStatus")));

    // Removing the busy interface takes its entry away; the first interface is still idle, so none
    // is busy any more.
    Zuzer::InterfaceRemovedEventArgs removed(&second, true);
    hardware->InterfaceRemoved.Raise(*hardware, removed);
    EXPECT_FALSE(control->IsAnyInterfaceBusy());

    hardware->InterfaceConnected.Raise(*hardware, firstArgs);
    RecordRun();
    hardware->InterfaceDisconnected.Raise(*hardware, firstArgs);
    EXPECT_TRUE(control->IsStopped()) << "losing an interface ends the recording";
    EXPECT_FALSE(control->IsAnyInterfaceBusy());
    // The two status events come from the two connections, one for each interface. The
    // disconnection during the recording adds none.
    EXPECT_EQ(2, events->Matching(QStringLiteral("HardwareStatus")).size()) << "no status event for the stop";
}

TEST_F(ExperimentControlTest, SettingsRegistryKeepsNumberedSets)
{
    ZExperimentSettings* first = control->CreateSettings(1, false);
    EXPECT_EQ(1, first->GetSettingsId());
    // A number already in use is logged and answered with the default settings instead of a null
    // pointer or the existing set, so a caller can still use the result.
    EXPECT_EQ(ZExperimentSettings::GetDefaultSettings(), control->CreateSettings(1, false));
    EXPECT_EQ(first, control->FindSettings(1));
    // Deleting, activating and restoring an unknown set each log one error and change nothing, so
    // together with the duplicate above there are four entries.
    control->DeleteSettings(9, false);
    control->SetActiveSettingsId(9);
    control->RestoreSettings(9);
    EXPECT_EQ((QStringList{"SettingsIdAlreadyExists ZSettingsRegistry.cpp",
                           "SettingsIdDoenNotExist ZSettingsRegistry.cpp",
                           "SettingsIdDoenNotExist ZSettingsRegistry.cpp",
                           "SettingsIdDoenNotExist ZSettingsRegistry.cpp"}),
              LoggedErrors());

    EXPECT_EQ(ZExperimentSettings::GetDefaultSettings(), control->GetActiveSettings());
    control->SetActiveSettingsId(1);
    // The set is already active, so this call raises neither the changing nor the changed event.
    control->SetActiveSettingsId(1);
    EXPECT_EQ(first, control->GetActiveSettings());
    EXPECT_EQ((QStringList{"ActiveSettingsChanging -1>-1 run 0 mode 0 flag 0",
                           "ActiveSettingsChanged -1>-1 run 0 mode 0 flag 0"}),
              events->lines)
        << "the same id twice announces once";

    // A new set copies the active one when asked; parking and restoring keep the object.
    first->SetRecordingMode(ExperimentControls::RecordingMode::Manual);
    // Set 1 is active and was just switched to Manual, and the copy takes that over. Set 3 is made
    // without copying and starts with Continuous.
    ZExperimentSettings* second = control->CreateSettings(2, true);
    EXPECT_EQ(ExperimentControls::RecordingMode::Manual, second->GetRecordingMode());
    EXPECT_EQ(ExperimentControls::RecordingMode::Continuous,
              control->CreateSettings(3, false)->GetRecordingMode());
    // Parking the active set makes id 0 active, since a set that can no longer be found cannot
    // stay in use.
    control->DeleteSettings(1, true);
    EXPECT_EQ(0, control->GetActiveSettingsId());
    EXPECT_EQ(nullptr, control->FindSettings(1));
    // The parked object itself comes back under its number, so pointers to it taken earlier remain
    // usable.
    control->RestoreSettings(1);
    EXPECT_EQ(first, control->FindSettings(1));
    // Removes the remaining sets in one call, including set 2, which was neither active nor parked
    // before.
    control->DeleteAllSettings(false);
    EXPECT_EQ(nullptr, control->FindSettings(2));
}

} // namespace
