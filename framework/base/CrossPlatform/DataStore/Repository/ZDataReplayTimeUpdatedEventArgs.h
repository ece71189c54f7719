#pragma once

#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

// The new time of a replay.
class ZDataReplayTimeUpdatedEventArgs : public ZEventArgs
{
public:
    explicit ZDataReplayTimeUpdatedEventArgs(const ZDataValue& time) : m_time(time) {}

    const ZDataValue& GetTime() const { return m_time; }

private:
    ZDataValue m_time;
};

} // namespace ZData
