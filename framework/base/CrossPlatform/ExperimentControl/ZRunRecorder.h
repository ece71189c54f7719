#pragma once

#include "DataStore/RunParameters/ZNumberedObjectID.h"
#include "ExperimentControl/ExperimentControlCodes.h"

class ZExperimentControl;

// How the experiment control takes runs: the requests that start a recording
// or monitoring, the transition handlers that leave Stopped (recording,
// monitoring, playback), and the start and end of hardware sampling with the
// run it feeds. Every path that asks the computer to stay awake releases the
// request when sampling ends. Its events are the control's. GUI thread.
class ZRunRecorder
{
public:
    explicit ZRunRecorder(ZExperimentControl& control);
    ZRunRecorder(const ZRunRecorder&) = delete;
    ZRunRecorder& operator=(const ZRunRecorder&) = delete;

    bool CanRecord() const;
    bool CanMonitor() const;
    bool CanPlayBack() const;
    // Starts recording into a new run; true when a run was started.
    bool RecordNewRun(Namespaces::ZNumberedObjectID& runId);
    // Starts recording that continues an existing run.
    bool RecordIntoRun(const Namespaces::ZNumberedObjectID& runId);
    bool StartMonitoring();

    // The transition handlers.
    ExperimentControls::Error::Enum BeginRecording(ExperimentControls::RunState& state);
    ExperimentControls::Error::Enum BeginMonitoring(ExperimentControls::RunState& state);
    ExperimentControls::Error::Enum BeginPlayback(ExperimentControls::RunState& state);

    int PrepareSampling(int kind);
    int StartSampling();
    int StopSampling();

private:
    // How the next recording starts.
    enum StartKind
    {
        NoStart = 0,
        StartNewRun = 1,
        ContinueCurrentRun = 3
    };

    // The run this recorder opened in the repository and has not closed.
    enum class OpenRun
    {
        None,
        Live,
        WithoutHardware
    };

    // The run settings copy takes over the active settings.
    void CopyActiveSettingsToRunCopy();
    void CloseOpenRun();

    ZExperimentControl& m_control;
    StartKind m_startKind = NoStart;
    OpenRun m_openRun = OpenRun::None;
    bool m_stoppingSampling = false;
};
