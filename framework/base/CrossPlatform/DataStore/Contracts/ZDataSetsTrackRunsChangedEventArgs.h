#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

// Whether a measurement keeps one data set per run changed; carries the new value.
class ZDataSetsTrackRunsChangedEventArgs : public ZEventArgs
{
public:
    explicit ZDataSetsTrackRunsChangedEventArgs(bool tracksRuns) : m_tracksRuns(tracksRuns) {}
    bool GetDataSetsTrackRuns() const { return m_tracksRuns; }

private:
    bool m_tracksRuns;
};

} // namespace ZData
