#pragma once

#include "DataStore/Repository/ZDataReplayTimeUpdatedEventArgs.h"
#include "DataStore/Repository/ZDataReplayVolumeChangedEventArgs.h"
#include "Foundation/Events/ZEvent.h"

namespace ZData {

class IDataTimeSyncAndControl;

// The clock of a replay (the data timer's): play and pause, seek and step
// over the replayed run's time range, speed as a power of two, loop, sound.
// Operations called while no replay is set up do nothing. The time event may
// be raised on the replay timer's thread; the others on the GUI thread, with
// this interface as sender.
class IDataReplayControl
{
public:
    virtual ~IDataReplayControl() = default;

    ZEvent<IDataReplayControl&> PlaybackStarted;
    ZEvent<IDataReplayControl&> PlaybackPaused;
    ZEvent<IDataReplayControl&> SpeedChanged;
    ZEvent<IDataReplayControl&, ZDataReplayTimeUpdatedEventArgs&> ReplayTimeUpdated;
    ZEvent<IDataReplayControl&, ZDataReplayVolumeChangedEventArgs&> ReplayVolumeChanged;

    virtual void Play() = 0;
    virtual void Pause() = 0;
    // A replay range is set up: the replay can play.
    virtual bool IsReplayActive() const = 0;
    virtual bool IsPlaying() const = 0;
    // Seconds; a time beyond the range's end is kept until the range grows,
    // one before its start is ignored.
    virtual void Seek(double time) = 0;
    // The current replay time in seconds (the range's start before any sample).
    virtual double GetCurrentReplayTime() const = 0;
    // The run's start value, in seconds.
    virtual double GetRunStartValue() const = 0;
    virtual void StepForward() = 0;
    virtual void StepBack() = 0;
    virtual void Rewind() = 0;
    virtual void GoToEnd() = 0;
    // The replay range; both real 0.0 outside a replay.
    virtual void GetRange(ZDataValue& start, ZDataValue& end) const = 0;
    // The participant that drives the replay; null when none.
    virtual IDataTimeSyncAndControl* GetTimeSync() const = 0;
    // Speed 2 to the power of the exponent.
    virtual void SetSpeed(int exponent) = 0;
    virtual int GetSpeed() const = 0;
    virtual void GetSpeedRange(int& minimum, int& maximum) const = 0;
    virtual void SetLoop(bool loop) = 0;
    virtual bool GetLoop() const = 0;
    virtual void SetMuted(bool muted) = 0;
    virtual bool IsMuted() const = 0;
    virtual void SetVolume(double volume) = 0;
    virtual double GetVolume() const = 0;
    virtual bool IsTimeSyncActive() const = 0;
    // Stops the replay clock (the repository, as a replay ends).
    virtual void Stop() = 0;
};

} // namespace ZData
