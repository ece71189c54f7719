#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

// The new time offset, in seconds, of a replay participant's media against
// the run it replays.
class ZDataReplayTimeOffsetChangedEventArgs : public ZEventArgs
{
public:
    explicit ZDataReplayTimeOffsetChangedEventArgs(double offset) : m_offset(offset) {}

    double GetOffset() const { return m_offset; }

private:
    double m_offset;
};

} // namespace ZData
