#pragma once

namespace Namespaces {
class ZNumberedObjectID;
} // namespace Namespaces

namespace ZData {
class IDataReplayControl;
} // namespace ZData

class ZExperimentSettings;

// The playback side of a set of experiment settings: the tool mode (record
// or playback), the run played back with the position reached in each run
// (kept as a playback stops or switches runs, not while the control itself
// starts or seeks a replay), the speed and repeat handed to the control and
// the replay, the runs played before (a deleted or restored run among them
// tells the playback run's followers), and the playback picked up or left
// as the settings become active or inactive. GUI thread.
class ZSettingsPlayback
{
public:
    explicit ZSettingsPlayback(ZExperimentSettings& settings) : m_settings(settings) {}

    void SetToolMode(int mode);
    // While these settings play back, the replay switches to the run.
    void SetPlaybackRun(const Namespaces::ZNumberedObjectID& run);
    void SetPlaybackSpeed(int speed);
    void SetPlaybackRepeat(bool repeat);
    // Begins the replay of the playback run at its kept position; the control's seek result.
    int EnterPlayback();
    // The settings became active: playback mode starts playing back, or
    // falls back to recording without a run.
    void Resume();
    // The settings became inactive: a playback under way stops where it was.
    void Leave();

    // The control's run events.
    void OnCurrentRunChanged(int runNumber);
    void OnRunDeleted(int runNumber);
    void OnRunRestored(int runNumber);

private:
    static ZData::IDataReplayControl* Replay();
    // Takes the newest played run of that number off the list; false when there is none.
    bool ForgetPlayedRun(int runNumber);

    ZExperimentSettings& m_settings;
};
