#pragma once

#include "DataStore/Repository/ZDataReplayTimeOffsetChangedEventArgs.h"
#include "DataStore/Repository/ZDataReplayTimeUpdatedEventArgs.h"
#include "Foundation/Events/ZEvent.h"

class QUuid;

namespace ZData {

// A participant of replays registered with the data timer: media that keep
// their own time (a video, a stand-in clock) answer the timer's questions,
// follow its commands and, as its master, drive it through their events.
// Called and raised on the GUI thread.
class IDataTimeSyncAndControl
{
public:
    IDataTimeSyncAndControl() = default;
    IDataTimeSyncAndControl(const IDataTimeSyncAndControl&) = delete;
    IDataTimeSyncAndControl& operator=(const IDataTimeSyncAndControl&) = delete;

    // Smallest time step, in seconds, the participant can show.
    virtual double GetTimeResolution() const = 0;
    // First and last frame of the participant's media.
    virtual void GetFrameRange(int& first, int& last) const = 0;
    // Offset, in seconds, of the media against the run, and its duration.
    virtual double GetTimeOffset(const QUuid& runId) const = 0;
    virtual double GetDuration(const QUuid& runId) const = 0;
    virtual double GetStartTime() const = 0;
    virtual bool IsPlaying() const = 0;
    // Whether the participant currently drives the replay's time.
    virtual bool IsTimeSyncActive() const = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Seek(double time) = 0;
    virtual void Rewind() = 0;
    virtual void Stop() = 0;
    // Replay speed as a power of two.
    virtual void SetSpeed(int exponent) = 0;
    virtual void SetMuted(bool muted) = 0;
    virtual void SetVolume(double volume) = 0;
    virtual ~IDataTimeSyncAndControl() = default;

    // The media's time moved.
    ZEvent<IDataTimeSyncAndControl&, ZDataReplayTimeUpdatedEventArgs&> ReplayTimeUpdated;
    // The media stopped driving the time at the given time (its end, or a
    // stop): the data timer's own clock takes over.
    ZEvent<IDataTimeSyncAndControl&, ZDataReplayTimeUpdatedEventArgs&> ReplayTimeReleased;
    ZEvent<IDataTimeSyncAndControl&, ZDataReplayTimeOffsetChangedEventArgs&> ReplayTimeOffsetChanged;
};

} // namespace ZData
