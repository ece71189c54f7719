#pragma once

#include "ExperimentControl/ExperimentControlCodes.h"
#include "Foundation/Events/ZEventHandlerHost.h"

#include <utility>

class ZExperimentControl;
class ZExperimentSettings;

namespace ZData {
class IDataReplayControl;
class ZDataReplayTimeUpdatedEventArgs;
class ZDataReplayVolumeChangedEventArgs;
} // namespace ZData

// How the experiment control plays a stored run back through the repository's
// replay control (the data timer's): the transition into PlayingBack, which
// selects the playback run of the active settings and seeks to its saved
// position (its start when none was saved), and the playback operations,
// most of which forward to the replay control. While playing back it follows
// the replay's five events and raises them as the control's PlaybackEvent,
// remembering each new replay time as the playback position. Without a
// replay control the operations do nothing and answer their defaults. GUI
// thread.
class ZPlaybackController : public ZEventHandlerHost
{
public:
    explicit ZPlaybackController(ZExperimentControl& control);
    ZPlaybackController(const ZPlaybackController&) = delete;
    ZPlaybackController& operator=(const ZPlaybackController&) = delete;
    ~ZPlaybackController() override;

    bool StartPlayback();
    void StopPlayback();
    // Stops following the replay (playback ended by any way).
    void EndFollowing();
    ExperimentControls::Error::Enum BeginPlayback(ExperimentControls::RunState& state);

    bool PausePlayback();
    bool ResumePlayback();
    bool CanPlay() const;
    bool IsReplaying() const;
    void SetPlaybackSpeed(int speed);
    int GetPlaybackSpeed() const;
    std::pair<int, int> GetPlaybackSpeedRange() const;
    bool CanIncreaseSpeed() const;
    bool CanDecreaseSpeed() const;
    // A time that is no number is refused with 3 (InvalidParameterValue).
    int SeekPlayback(double time);
    double GetPlaybackTime() const;
    void GetPlaybackRange(double& start, double& end) const;
    void StepPlayback(int kind);
    void SetPlaybackVolume(double volume);
    void SetPlaybackMuted(bool muted);
    bool IsPlaybackMuted() const;
    bool IsAtPlaybackStart() const;
    bool IsAtPlaybackEnd() const;
    // The replay time last reported (NaN before any).
    double GetPlaybackPosition() const { return m_position; }

private:
    ZData::IDataReplayControl* Replay() const;
    // The settings the playback run, speed and positions come from.
    ZExperimentSettings* PlaybackSettings() const;
    void Follow(ZData::IDataReplayControl* replay);
    void Raise(int kind, double time);
    void RaiseStatus();
    void OnStarted(ZData::IDataReplayControl& replay);
    void OnPaused(ZData::IDataReplayControl& replay);
    void OnSpeedChanged(ZData::IDataReplayControl& replay);
    void OnTimeUpdated(ZData::IDataReplayControl& replay, ZData::ZDataReplayTimeUpdatedEventArgs& args);
    void OnVolumeChanged(ZData::IDataReplayControl& replay, ZData::ZDataReplayVolumeChangedEventArgs& args);

    ZExperimentControl& m_control;
    ZData::IDataReplayControl* m_followed = nullptr;
    double m_position;
};
