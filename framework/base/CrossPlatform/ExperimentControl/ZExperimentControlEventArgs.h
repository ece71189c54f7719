#pragma once

#include "DataStore/RunParameters/ZNumberedObjectID.h"
#include "Foundation/Events/ZEventArgs.h"

namespace ExperimentControls {

// A change of the experiment control: its run, the state before and after, the
// active settings' recording mode and a flag (for a state change: the change
// was made by a start or stop condition). An event that concerns no run
// carries the null run, states -1, mode 0 and false.
class ZExperimentControlEventArgs : public ZEventArgs
{
public:
    ZExperimentControlEventArgs() = default;
    ZExperimentControlEventArgs(const Namespaces::ZNumberedObjectID& runId, int oldState, int newState,
                                int recordingMode, bool flag)
        : m_runId(runId), m_oldState(oldState), m_newState(newState), m_recordingMode(recordingMode),
          m_flag(flag)
    {
    }

    const Namespaces::ZNumberedObjectID& GetRunId() const { return m_runId; }
    int GetOldState() const { return m_oldState; }
    int GetNewState() const { return m_newState; }
    int GetRecordingMode() const { return m_recordingMode; }
    bool GetFlag() const { return m_flag; }

private:
    Namespaces::ZNumberedObjectID m_runId;
    int m_oldState = -1;
    int m_newState = -1;
    int m_recordingMode = 0;
    bool m_flag = false;
};

} // namespace ExperimentControls
