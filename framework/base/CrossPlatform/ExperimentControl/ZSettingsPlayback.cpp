/*
 * Carries out playback changes on the experiment settings it refers to; mode, run, positions and
 * the list of played runs are fields of those settings. Before the mode, the run or the active
 * state changes, the replay's time is stored under the run's number, and entering playback reads
 * it back for the seek. The suppress flag is set around StartPlayback, StopPlayback and the replay
 * begun on entry, so that these do not disturb the kept position. Control, run control and replay
 * are looked up afresh for each operation and may be null.
 */
#include "ExperimentControl/ZSettingsPlayback.h"

#include "DataStore/Contracts/IDataReplayControl.h"
#include "DataStore/Repository/IRepositoryRunControl.h"
#include "ExperimentControl/ExperimentControlCodes.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentSettings.h"
#include "ExperimentControl/ZRunEventArgs.h"
#include "ExperimentControl/ZRunManager.h"

using namespace ExperimentControls;
using Namespaces::ZNumberedObjectID;

ZData::IDataReplayControl* ZSettingsPlayback::Replay()
{
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    ZData::IRepositoryRunControl* runControl = control ? control->RunControl() : nullptr;
    return runControl ? runControl->GetReplayControl() : nullptr;
}

void ZSettingsPlayback::SetToolMode(int mode)
{
    ZExperimentSettings& s = m_settings;
    if (mode == s.m_toolMode)
        return;
    // Marks the settings busy until the method ends. If a handler deletes the set meanwhile, the
    // registry keeps it aside instead of freeing it under this code.
    ZExperimentSettings::BusyScope busy(s);
    // The test needs the old mode and the replay time needs the running replay, so both are read
    // before the mode is overwritten and the control is called.
    if (s.m_toolMode == ToolMode::Playback) {
        if (ZData::IDataReplayControl* replay = Replay())
            s.SetPlaybackPosition(s.m_playbackRun.GetNumber(), replay->GetCurrentReplayTime());
    }
    // Set before the control is called, so that code reached from Stop or StartPlayback already
    // sees the new mode.
    s.m_toolMode = mode;
    if (ZExperimentControl* control = ZExperimentControl::GetCurrent()) {
        if (mode == ToolMode::Record) {
            control->Stop();
        } else if (mode == ToolMode::Playback) {
            s.m_suppressPositionStore = true;
            control->StartPlayback();
            s.m_suppressPositionStore = false;
        }
    }
    s.Raise(s.ToolModeChanged);
}

void ZSettingsPlayback::SetPlaybackRun(const ZNumberedObjectID& run)
{
    ZExperimentSettings& s = m_settings;
    if (run == s.m_playbackRun)
        return;
    ZExperimentSettings::BusyScope busy(s);
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    const ZNumberedObjectID previous = s.m_playbackRun;
    // Decided before anything changes: the replay is switched only if the control is playing back
    // and the run belongs to these settings. Otherwise just the chosen run is replaced.
    const bool switching =
        control && control->IsPlayingBack() && control->GetRunSettingsId() == s.m_settingsId;
    ZData::IRepositoryRunControl* runControl = control ? control->RunControl() : nullptr;
    if (switching) {
        // The time must be read before EndReplay. Going from run 3 to run 5 stores the position
        // under 3, appends 3 to the played runs, ends its replay and then begins that of 5.
        if (ZData::IDataReplayControl* replay = Replay())
            s.SetPlaybackPosition(previous.GetNumber(), replay->GetCurrentReplayTime());
        // Appended without looking for duplicates, so a run that was left twice is listed twice.
        s.m_playedRuns.append(previous.GetNumber());
        if (runControl)
            runControl->EndReplay();
    }
    s.m_playbackRun = run;
    // No run is no replay.
    if (switching && runControl && run.GetNumber() != 0)
        runControl->BeginReplay(ZRunManager::RunDataGroup, run.GetNumber());
    // Asked again instead of reusing the earlier answer: followers are also told when another
    // set's run is playing, and are not told if playback has ended by now. The event carries the
    // new number first, then the previous one.
    if (control && control->IsPlayingBack()) {
        ZRunEventArgs args(run.GetNumber(), previous.GetNumber());
        s.PlaybackRunChanged.Raise(s, args);
    }
}

void ZSettingsPlayback::SetPlaybackSpeed(int speed)
{
    ZExperimentSettings& s = m_settings;
    s.m_playbackSpeed = speed;
    if (ZExperimentControl* control = ZExperimentControl::GetCurrent())
        control->SetPlaybackSpeed(speed);
    s.Raise(s.PlaybackSpeedChanged);
}

void ZSettingsPlayback::SetPlaybackRepeat(bool repeat)
{
    ZExperimentSettings& s = m_settings;
    s.m_playbackRepeat = repeat;
    // Without a replay the value is only stored in the settings.
    if (ZData::IDataReplayControl* replay = Replay())
        replay->SetLoop(repeat);
    s.Raise(s.PlaybackRepeatChanged);
}

int ZSettingsPlayback::EnterPlayback()
{
    ZExperimentSettings& s = m_settings;
    ZExperimentSettings::BusyScope busy(s);
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    ZData::IRepositoryRunControl* runControl = control ? control->RunControl() : nullptr;
    s.m_suppressPositionStore = true;
    if (runControl && s.m_playbackRun.GetNumber() != 0)
        runControl->BeginReplay(ZRunManager::RunDataGroup, s.m_playbackRun.GetNumber());
    s.m_suppressPositionStore = false;
    // The seek comes after BeginReplay so that it acts on the replay just begun. It is also made
    // when the run number is 0 and no replay was begun; without a control the result is 0.
    const int result =
        control ? control->SeekPlayback(s.GetPlaybackPosition(s.m_playbackRun.GetNumber())) : 0;
    // Written directly, because SetToolMode would call StartPlayback and raise ToolModeChanged.
    s.m_toolMode = ToolMode::Playback;
    return result;
}

bool ZSettingsPlayback::ForgetPlayedRun(int runNumber)
{
    ZExperimentSettings& s = m_settings;
    // Searches from the end and removes a single entry: from 3, 5, 3, forgetting 3 leaves 3, 5.
    for (int i = s.m_playedRuns.size() - 1; i >= 0; --i) {
        if (s.m_playedRuns.at(i) == runNumber) {
            s.m_playedRuns.removeAt(i);
            return true;
        }
    }
    return false;
}

void ZSettingsPlayback::OnCurrentRunChanged(int runNumber)
{
    ZExperimentSettings& s = m_settings;
    // Only an empty choice is filled; a run already chosen stays, and no event is raised here.
    if (s.m_playbackRun.GetNumber() == 0)
        s.m_playbackRun = ZRunManager::RunId(runNumber);
}

void ZSettingsPlayback::OnRunDeleted(int runNumber)
{
    ZExperimentSettings& s = m_settings;
    if (!ForgetPlayedRun(runNumber))
        return;
    ZExperimentSettings::BusyScope busy(s);
    // The chosen run is left as it is; the event pairs it with the number of the deleted run.
    ZRunEventArgs changed(s.m_playbackRun.GetNumber(), runNumber);
    s.PlaybackRunChanged.Raise(s, changed);
}

void ZSettingsPlayback::OnRunRestored(int runNumber)
{
    ZExperimentSettings& s = m_settings;
    if (!ForgetPlayedRun(runNumber))
        return;
    ZExperimentSettings::BusyScope busy(s);
    // Assigned before the event, so handlers that ask the settings find the restored run.
    s.m_playbackRun = ZRunManager::RunId(runNumber);
    ZRunEventArgs changed(s.m_playbackRun.GetNumber(), runNumber);
    s.PlaybackRunChanged.Raise(s, changed);
}

void ZSettingsPlayback::Resume()
{
    ZExperimentSettings& s = m_settings;
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    // While the control is sampling nothing is started, so a run under way is not disturbed.
    if (s.m_toolMode != ToolMode::Playback || !control || control->IsSampling())
        return;
    if (s.m_playbackRun.GetNumber() == 0) {
        s.SetToolMode(ToolMode::Record);
    } else {
        s.m_suppressPositionStore = true;
        control->StartPlayback();
        s.m_suppressPositionStore = false;
    }
}

void ZSettingsPlayback::Leave()
{
    ZExperimentSettings& s = m_settings;
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    if (s.m_toolMode != ToolMode::Playback || !control || !control->IsPlayingBack())
        return;
    // The time is read before StopPlayback. The tool mode stays Playback, which is what lets
    // Resume pick the run up when the settings become active again.
    if (ZData::IDataReplayControl* replay = Replay())
        s.SetPlaybackPosition(s.m_playbackRun.GetNumber(), replay->GetCurrentReplayTime());
    s.m_suppressPositionStore = true;
    control->StopPlayback();
    s.m_suppressPositionStore = false;
}
