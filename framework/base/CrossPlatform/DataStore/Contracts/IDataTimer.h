#pragma once

class ZDataValue;

namespace ZData {

class IDataReplayControl;
class IDataTimeSyncAndControl;

// The data timer as the repository drives it: the time syncs it follows and
// the stop of a collection that every column has reached.
class IDataTimer
{
public:
    virtual ~IDataTimer() = default;

    // Keeps each time sync once and re-evaluates its timing.
    virtual void AddTimeSync(IDataTimeSyncAndControl* timeSync) = 0;
    virtual void RemoveTimeSync(IDataTimeSyncAndControl* timeSync) = 0;
    virtual void SetStopReached(bool reached) = 0;
    // Offset of the clock, in seconds, applied from the start of a run.
    virtual void SetTimeOffset(double offset) = 0;
    virtual void SetPeriodOverride(bool on) = 0;
    // Clears the current data, sets the offset to 0 and restarts the clock now.
    virtual void Restart() = 0;
    // The clock of replays; null when the timer has none.
    virtual IDataReplayControl* GetReplayControl() = 0;
    // The timer's latest value in seconds: the last sample of its column, or
    // the run's start value while the column holds none below it.
    virtual void GetTimerValue(ZDataValue& value) const = 0;
};

} // namespace ZData
