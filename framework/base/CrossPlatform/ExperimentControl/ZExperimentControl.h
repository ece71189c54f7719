#pragma once

#include "ExperimentControl/IExperimentControl.h"
#include "ExperimentControl/ZExperimentSettings.h"
#include "ExperimentControl/ZRunStateMachine.h"
#include "Foundation/Events/ZEventHandlerHost.h"

#include <QList>
#include <QMap>
#include <QUuid>

#include <memory>
#include <vector>

class ZExperimentControlPersistence;
class ZHardwareEventFollower;
class ZPlaybackController;
class ZRunManager;
class ZRunRecorder;
class ZSamplingRateService;
class ZSettingsRegistry;
class ZSettingsTriggerManagers;

namespace ZData {
class IRepository;
class IRepositoryRunControl;
} // namespace ZData

namespace Zuzer {
class DownloadLoggedDataQueryArgs;
class IZuzer;
} // namespace Zuzer

// The process-wide experiment control: the run state machine (stopped, waiting
// for the start condition, recording, playing back, monitoring), the runs of
// the experiment, the experiment settings sets and a private copy of the
// settings of the run in progress. It tells the hardware manager to start and
// stop sampling, tells the data repository's run control when runs open and
// close, follows the hardware manager's events and raises the events the rest
// of the program follows.
//
// The state changes only through ChangeState, which its ZRunStateMachine
// looks up in a fixed table of transitions that the control carries out. A
// transition in progress refuses a nested change; the events it raises may
// call any other operation. Its collaborators carry out the rest of its face,
// each with the control's events: the run manager (numbering, deleting,
// hiding and restoring runs), the settings registry (the numbered settings
// sets and the active one), the run recorder (the transitions out of Stopped
// and the start and end of sampling), the hardware-event follower, the
// sampling-rate service, the playback controller, the persistence of its
// element, the settings' trigger managers and the readiness of the hardware's
// sensors. Failures go to the debug log as "Experiment control error: <name>
// in <file>, line <n>"; only a hardware error that ends a recording is raised
// as ErrorOccurred.
//
// GUI thread only; no locks. The application creates it with Instance, starts
// it at start-up and at exit calls Stop and then ShutdownSubsystem, which
// deletes it.
class ZExperimentControl : public ExperimentControls::IExperimentControl,
                           public ZEventHandlerHost,
                           private ZRunStateMachine::IHost
{
public:
    using RunState = ExperimentControls::RunState;

    // The control, created on first use.
    static ZExperimentControl* Instance();
    // The control when it exists, else null; never creates it.
    static ZExperimentControl* GetCurrent();
    // Raised by Instance right after it has made a new control, so that
    // objects built before the control can join its events.
    static ZEvent<ZExperimentControl&>& InstanceCreated();
    // Replaces the run control the control drives (tests install a fake);
    // nullptr restores the data repository's. Returns the previous one
    // (nullptr when the repository's was in use).
    static ZData::IRepositoryRunControl* SetRunControl(ZData::IRepositoryRunControl* runControl);
    // The same for the repository in which data sources are looked up.
    static ZData::IRepository* SetRepository(ZData::IRepository* repository);
    // The run control and the repository in use (installed or the data
    // repository's); null before they exist.
    static ZData::IRepositoryRunControl* CurrentRunControl();
    static ZData::IRepository* CurrentRepository();
    // Writes "Experiment control error: <name> in <file>, line <line>" to the
    // debug log (the file without its folders); raises nothing.
    static void FireErrorEvent(int code, const char* file, int line);

    ~ZExperimentControl() override;

    // ---- ISavable: the document's "ExperimentControl" element ----
    void Save(QDomElement& element) override;
    // Replaces the settings sets and the current run; the state stays.
    void Load(const QDomElement& element) override;
    // Load is running.
    bool IsLoading() const;

    ZPhysicalQuantity GetCurrentTime() const override;

    // ---- IMajorSubsystem ----
    // Creates the run settings copy, takes the monitor run name and subscribes
    // to the hardware manager and the run-parameter store.
    void StartSubsystem() override;
    // Back to the state after construction: settings gone, state Stopped
    // without telling the hardware, subscribers of the control's events dropped.
    void StopSubsystem() override;
    // Stops, unsubscribes and deletes the control.
    void ShutdownSubsystem() override;

    // The hardware manager, the repository's run control and the repository
    // the control works with; each may be null.
    Zuzer::IZuzer* Hardware() const;
    ZData::IRepositoryRunControl* RunControl() const;
    ZData::IRepository* Repository() const;

    // ---- settings ----
    ZExperimentSettings* CreateSettings(int settingsId, bool copyFromActive) override;
    void DeleteSettings(int settingsId, bool park) override;
    void DeleteAllSettings(bool park) override;
    void RestoreSettings(int settingsId) override;
    ZExperimentSettings* GetSettings(int settingsId) override;
    ZExperimentSettings* GetActiveSettings() override;
    ZExperimentSettings* GetRunSettings() override;
    void SetActiveSettingsId(int settingsId) override;
    int GetActiveSettingsId() const override;
    ZExperimentSettings* FindSettings(int settingsId) const override;
    // As GetActiveSettings, but null when the active id names no set.
    ZExperimentSettings* GetActiveSettingsOrNull() const;
    int GetRunSettingsId() const { return m_runSettingsId; }
    // The copy of the active settings the run in progress was started with.
    ZExperimentSettings* GetRunSettingsCopy() const { return m_runSettings.get(); }
    // Each set's text, with a line end after each.
    QString DescribeSettings() const;
    // Moves the rate to the next faster (slower) common rate of the active
    // settings: 0, 5 (Ignored) when it does not move, 4 (ItemDoesNotExist)
    // without active settings.
    int StepToFasterCommonRate(SamplingRate& rate) const;
    int StepToSlowerCommonRate(SamplingRate& rate) const;

    // ---- runs ----
    QList<int> GetRunNumbers() const override;
    QMap<int, Namespaces::ZNumberedObjectID> GetRunIdMap() const override;
    Namespaces::ZNumberedObjectID GetCurrentRunId() const override;
    void SetCurrentRun(const Namespaces::ZNumberedObjectID& runId) override;
    int CreateRun() override;
    QString GetRunNameByNumber(int runNumber) const override;
    QString GetRunName(const Namespaces::ZNumberedObjectID& runId) const override;
    QUuid GetRunParameterId(const Namespaces::ZNumberedObjectID& runId) const override;
    Namespaces::ZNumberedObjectID FindRunByParameterId(const QUuid& parameterId) const override;
    void DeleteRun(const Namespaces::ZNumberedObjectID& runId, bool restorable, int kind) override;
    void DeleteAllRuns(bool restorable, int kind) override;
    void DeleteLastRun(bool restorable, int kind) override;
    void RestoreRun(int runNumber, const QUuid& parameterId) override;
    void RaiseRunsEvent(bool restorable) override;
    // The runs hidden by a restorable deletion, in the order they were hidden.
    QList<int> GetHiddenRunNumbers() const;

    // ---- trigger managers ----
    int CreateTriggerManager(int settingsId, ZTriggerManager*& manager) override;
    int WithdrawTriggerManager(ZTriggerManager* manager, int value) override;
    int RestoreTriggerManager(ZTriggerManager* manager) override;
    // The registered managers of the settings id.
    QList<ZTriggerManager*> GetTriggerManagers(int settingsId) const;
    QString GetMonitorRunName() const;

    // ---- state ----
    bool IsStopped() const override { return GetState() == ExperimentControls::Stopped; }
    RunState GetState() const override;
    bool IsSampling() const override;
    bool IsPlayingBack() const { return GetState() == ExperimentControls::PlayingBack; }
    // A transition is being carried out (its events are being raised).
    bool IsChangingState() const;
    bool RecordNewRun(Namespaces::ZNumberedObjectID& runId) override;
    bool RecordIntoRun(const Namespaces::ZNumberedObjectID& runId) override;
    bool StartHarvestingData(const std::vector<Zuzer::ISensor*>& sensors,
                             Namespaces::ZNumberedObjectID& runId, bool openOnly) override;
    bool StartMonitoring() override;
    void Stop() override;

    // ---- playback ----
    bool StartPlayback() override;
    void StopPlayback() override;
    bool PausePlayback() override;
    bool ResumePlayback() override;
    bool CanPlay() const override;
    bool IsReplaying() const override;
    void SetPlaybackSpeed(int speed) override;
    int GetPlaybackSpeed() const override;
    std::pair<int, int> GetPlaybackSpeedRange() const override;
    void SetPlaybackLoopRange(double start, double end) override;
    void ClearPlaybackLoopRange() override;
    bool CanIncreaseSpeed() const override;
    bool CanDecreaseSpeed() const override;
    int SeekPlayback(double time) override;
    double GetPlaybackTime() const override;
    void GetPlaybackRange(double& start, double& end) const override;
    void StepPlayback(int kind) override;
    void SetPlaybackVolume(double volume) override;
    void SetPlaybackMuted(bool muted) override;
    bool IsPlaybackMuted() const override;
    bool IsAtPlaybackStart() const override;
    bool IsAtPlaybackEnd() const override;
    // The replay time last reported while playing back (NaN before any).
    double GetPlaybackPosition() const;
    // Stops following the replay's events (playback ended).
    void EndPlaybackFollowing();

    // ---- manual sampling ----
    void RecordManualSample() override;
    void SetManualTarget(const ZData::ZManualSamplingTarget& target) override;
    void SetActiveManualTargets(const ZData::ZManualSamplingTargets& targets) override;
    ZData::ZManualSamplingTargets GetActiveManualTargets() const override;
    void SetSpareFlag(bool flag) override { m_spareFlag = flag; }
    bool GetSpareFlag() const override { return m_spareFlag; }
    bool IsHardwareReady() const override;
    bool CanRecord() const override;
    bool CanPlayBack() const override;
    bool CanMonitor() const override;
    int GetLastHardwareError() const override { return m_lastHardwareError; }
    void SetSettingsFlag(bool flag) override { m_settingsFlag = flag; }
    bool GetSettingsFlag() const override { return m_settingsFlag; }
    void SetKeepEmptyRuns(bool keep) override { m_keepEmptyRuns = keep; }
    bool GetKeepEmptyRuns() const override { return m_keepEmptyRuns; }
    bool HasSensors() const override;
    bool IsAnyInterfaceBusy() const override;

    // ---- sampling rates ----
    std::vector<SamplingRate> GetAvailableSamplingRates(const Zuzer::ISensor* sensor) const override;
    SamplingRate GetSensorSamplingRate(const QUuid& sourceId) const override;
    SamplingRate GetFastestHardwareRate() const override;
    int SetAllSamplingRates(SamplingRate rate, bool apply) override;
    int SetSensorSamplingRate(const QUuid& sourceId, SamplingRate rate, bool apply) override;
    int GetLastSamplingRate(SamplingRate& rate) const override;
    // Announces and, with apply, sets the rate on the sensor.
    int ApplyRateToSensor(Zuzer::ISensor& sensor, const SamplingRate& rate, bool apply, int value);
    // Sets the rate on every interface sensor without events; the rate
    // becomes the period they took.
    int ApplyRateToSensors(SamplingRate& rate);

    // The states the table leads to from the current state, ascending.
    std::vector<int> GetReachableStates() const;
    // 0 to 4.
    static std::vector<int> GetAllStates();
    // The table leads from the current state there, and no transition is in progress.
    bool CanChangeState(RunState newState) const;
    // The only way the state changes: StateChanging, the transition,
    // StateChanged (none when the change is refused). False when the change
    // was refused or its handler failed (the state is then Stopped).
    bool ChangeState(RunState newState);
    // Some sensor of the hardware manager delivers data and is ready: among
    // the connected, turned-on channel sensors when the flag is set, else
    // among all channel sensors.
    bool HasActiveSources(bool samplingSensorsOnly) const;

    // ---- sampling ----
    // Ends sampling and the open run: releases the power request, stops the
    // hardware, closes the run, deletes a new run that received no data
    // (unless empty runs are kept) and notes the run for playback.
    int StopSampling();
    // Gives every sampling channel sensor the period of the rate the run
    // settings choose for it (kind 1 recording, 3 monitoring); a sensor
    // without a chosen rate keeps its period. The first refusal is returned.
    int PrepareSampling(int kind);
    // Tells the hardware manager to start; its ZuzerError result (5 without one).
    int StartSampling();
    // Downloads the logged data of the harvest sensors into the open run, then stops.
    int StartHarvesting();
    // The hardware asks whether to download logged data: yes while harvesting.
    void OnDownloadLoggedDataQuery(Zuzer::IZuzer& hardware, Zuzer::DownloadLoggedDataQueryArgs& args);
    // A stop condition fired and the run's stop waits for the event loop.
    bool IsStopPending() const;

private:
    friend class ZExperimentControlPersistence;
    friend class ZHardwareEventFollower;
    friend class ZPlaybackController;
    friend class ZRunManager;
    friend class ZRunRecorder;
    friend class ZSamplingRateService;
    friend class ZSettingsRegistry;

    ZExperimentControl();

    // ---- ZRunStateMachine::IHost: the transitions and their events ----
    void OnStateChanging(RunState oldState, RunState newState) override;
    ExperimentControls::Error::Enum RunTransition(ZRunStateMachine::Transition transition,
                                                  RunState& state) override;
    void OnStateChanged(RunState oldState, RunState newState,
                        ExperimentControls::Error::Enum result) override;
    void OnStateError(ExperimentControls::Error::Enum error) override;

    void RaiseStateEvent(ZEvent<IExperimentControl&, ExperimentControls::ZExperimentControlEventArgs&>& event,
                         int oldState, int newState, bool flag);
    void RaiseRunEvent(ZEvent<IExperimentControl&, ExperimentControls::ZRunEventArgs&>& event, int runNumber);
    void
    RaiseNoRunEvent(ZEvent<IExperimentControl&, ExperimentControls::ZExperimentControlEventArgs&>& event);

    bool m_subsystemStarted = false;
    bool m_settingsFlag = true;
    bool m_keepEmptyRuns = false;
    bool m_spareFlag = false;
    std::unique_ptr<ZRunStateMachine> m_machine;
    // A start or stop condition made the change that StateChanged reports.
    bool m_conditionStarted = false;
    int m_lastHardwareError = 0;
    int m_runSettingsId = 0;
    // The settings the run in progress was started with.
    std::unique_ptr<ZExperimentSettings> m_runSettings;

    std::unique_ptr<ZSettingsRegistry> m_settings;
    std::unique_ptr<ZRunManager> m_runs;
    std::unique_ptr<ZRunRecorder> m_recorder;
    std::unique_ptr<ZSamplingRateService> m_rates;
    std::unique_ptr<ZHardwareEventFollower> m_hardware;
    std::unique_ptr<ZPlaybackController> m_playback;
    std::unique_ptr<ZExperimentControlPersistence> m_persistence;
    std::unique_ptr<ZSettingsTriggerManagers> m_triggers;
};
