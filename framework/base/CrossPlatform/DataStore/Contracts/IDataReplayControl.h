#pragma once

#include "DataStore/Repository/ZDataReplayTimeUpdatedEventArgs.h"
#include "Foundation/ZEvent.h"

namespace ZData {

// The clock of a replay: its current time and an event on every move. The
// event may be raised on the replay timer's thread.
class IDataReplayControl
{
public:
    virtual ~IDataReplayControl() = default;

    virtual double GetCurrentReplayTime() const = 0;
    // Stops the replay clock.
    virtual void Stop() = 0;

    ZEvent<IDataReplayControl&, ZDataReplayTimeUpdatedEventArgs&> ReplayTimeUpdated;
};

} // namespace ZData
