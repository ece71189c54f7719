#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <QUuid>

namespace ZData {

// A data collection began, resumed, changed mode or ended; the values are the collection record's after the
// change.
class DataCollectionEventArgs : public ZEventArgs
{
public:
    DataCollectionEventArgs(int mode, int previousMode, double startTime, bool startSet, const QUuid& runId,
                            bool resumed)
        : m_mode(mode), m_previousMode(previousMode), m_startTime(startTime), m_startSet(startSet),
          m_runId(runId), m_resumed(resumed)
    {
    }
    int GetSamplingMode() const { return m_mode; }
    int GetPreviousSamplingMode() const { return m_previousMode; }
    double GetStartTime() const { return m_startTime; }
    bool IsStartSet() const { return m_startSet; }
    QUuid GetRunId() const { return m_runId; }
    bool IsResumed() const { return m_resumed; }

private:
    int m_mode;
    int m_previousMode;
    double m_startTime;
    bool m_startSet;
    QUuid m_runId;
    bool m_resumed;
};

} // namespace ZData
