#pragma once

#include "DataStore/Repository/ZManualSamplingTarget.h"
#include "DataStore/RunParameters/ZNumberedObjectID.h"
#include "ExperimentControl/ExperimentControlCodes.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Foundation/Timers/ZTimer.h"

#include <vector>

class ZExperimentControl;
class ZStartStopCondition;

namespace Conditions {
class ICondition;
class ZConditionTriggeredEventArgs;
} // namespace Conditions

namespace Zuzer {
class DownloadLoggedDataQueryArgs;
class ISensor;
class IZuzer;
} // namespace Zuzer

// How the experiment control takes runs: the requests that start a recording
// or monitoring, the transition handlers that leave Stopped for recording or
// monitoring, the start and stop conditions of a recording, the start and end
// of hardware sampling with the run it feeds, the harvest of data logged
// inside an interface, and the manual sampling targets.
//
// A recording whose settings arm a start condition (Continuous mode) waits in
// WaitingForStart until the condition fires; the run then starts at the
// trigger time plus the condition's offset and the stop condition is armed.
// The stop condition fires inside the append of the sample that passed it:
// the run is stopped from the event loop right after (a zero-interval timer),
// not from inside that append. Every path that asks the computer to stay
// awake releases the request when sampling ends. Its events are the
// control's. GUI thread.
class ZRunRecorder : public ZEventHandlerHost
{
public:
    explicit ZRunRecorder(ZExperimentControl& control);
    ZRunRecorder(const ZRunRecorder&) = delete;
    ZRunRecorder& operator=(const ZRunRecorder&) = delete;
    ~ZRunRecorder() override;

    bool CanRecord() const;
    bool CanMonitor() const;
    // Starts recording into a new run; true when a run was started.
    bool RecordNewRun(Namespaces::ZNumberedObjectID& runId);
    // Starts recording that continues an existing run; true whatever the change gave.
    bool RecordIntoRun(const Namespaces::ZNumberedObjectID& runId);
    bool StartMonitoring();
    bool StartHarvestingData(const std::vector<Zuzer::ISensor*>& sensors,
                             Namespaces::ZNumberedObjectID& runId, bool openOnly);

    // The transition handlers.
    ExperimentControls::Error::Enum BeginRecording(ExperimentControls::RunState& state);
    ExperimentControls::Error::Enum BeginMonitoring(ExperimentControls::RunState& state);

    int PrepareSampling(int kind);
    int StartSampling();
    int StopSampling();
    // Downloads the logged data of the harvest sensors into the open run and stops.
    int StartHarvesting();
    // The hardware asks whether to download logged data: yes while harvesting.
    void OnDownloadLoggedDataQuery(Zuzer::IZuzer& hardware, Zuzer::DownloadLoggedDataQueryArgs& args);

    void RecordManualSample();
    void SetActiveManualTargets(const ZData::ZManualSamplingTargets& targets);
    const ZData::ZManualSamplingTargets& GetActiveManualTargets() const { return m_manualTargets; }

    // A stop condition fired and the run's stop is on its way from the event loop.
    bool IsStopPending() const { return m_stopPending; }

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
        WithoutHardware,
        Harvest,
        LoggedData
    };

    // The run settings copy takes over the active settings.
    void CopyActiveSettingsToRunCopy();
    // A new run id; in the Manual mode the repository's manual sample slot
    // becomes the only target.
    Namespaces::ZNumberedObjectID CreateNewRunId();
    void CloseOpenRun();
    // Subscribes (or removes) the handler of a run condition.
    void FollowCondition(ZStartStopCondition* condition, bool start, bool follow);
    void OnStartConditionTriggered(Conditions::ICondition& condition,
                                   Conditions::ZConditionTriggeredEventArgs& args);
    void OnStopConditionTriggered(Conditions::ICondition& condition,
                                  Conditions::ZConditionTriggeredEventArgs& args);
    void OnStopTimer(ZTimer& timer, ZTimerElapsedEventArgs& args);

    ZExperimentControl& m_control;
    StartKind m_startKind = NoStart;
    OpenRun m_openRun = OpenRun::None;
    bool m_stoppingSampling = false;
    std::vector<Zuzer::ISensor*> m_harvestSensors;
    ZData::ZManualSamplingTargets m_manualTargets;
    // Defers the stop of a run whose stop condition fired.
    ZTimer m_stopTimer;
    bool m_stopPending = false;
};
