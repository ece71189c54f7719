#pragma once

namespace ZData {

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
};

} // namespace ZData
