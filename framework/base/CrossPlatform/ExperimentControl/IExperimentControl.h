#pragma once

#include "DataStore/Repository/ZManualSamplingTarget.h"
#include "DataStore/RunParameters/ZNumberedObjectID.h"
#include "DataStore/Values/ZPhysicalQuantity.h"
#include "ExperimentControl/ExperimentControlCodes.h"
#include "ExperimentControl/PlaybackEventArgs.h"
#include "ExperimentControl/ZActiveManualTargetsEventArgs.h"
#include "ExperimentControl/ZCommonSamplingRateRangeEventArgs.h"
#include "ExperimentControl/ZExperimentControlErrorEventArgs.h"
#include "ExperimentControl/ZExperimentControlEventArgs.h"
#include "ExperimentControl/ZRunEventArgs.h"
#include "ExperimentControl/ZSamplingRateEventArgs.h"
#include "ExperimentControl/ZSensorSamplingRateEventArgs.h"
#include "ExperimentControl/ZVideoSensorConnectionEventArgs.h"
#include "ExperimentControl/ZVideoSensorEventArgs.h"
#include "Foundation/Events/ZEvent.h"
#include "Foundation/Process/IMajorSubsystem.h"
#include "Foundation/Xml/ISavable.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <utility>
#include <vector>

class ZExperimentSettings;
class ZTriggerManager;

namespace Zuzer {
class ISensor;
} // namespace Zuzer

namespace ExperimentControls {

// The experiment control as the rest of the program sees it: the run state
// machine, the runs, the experiment settings sets and the events that the
// application, the count-down clock and the graph follow. Saved and loaded as
// the document's "ExperimentControl" element. Everything runs on the GUI
// thread. Events are raised synchronously with the control as sender; a
// subscriber may call back into the control.
class IExperimentControl : public ISavable, public IMajorSubsystem
{
public:
    IExperimentControl() = default;
    IExperimentControl(const IExperimentControl&) = delete;
    IExperimentControl& operator=(const IExperimentControl&) = delete;
    ~IExperimentControl() override = default;

    // ---- events, in this order ----
    // A hardware error ended a recording.
    ZEvent<IExperimentControl&, ZExperimentControlErrorEventArgs&> ErrorOccurred;
    ZEvent<IExperimentControl&, ZEventArgs&> SubsystemStopping;
    // An interface connected or went away (no run).
    ZEvent<IExperimentControl&, ZExperimentControlEventArgs&> HardwareStatusChanged;
    ZEvent<IExperimentControl&, ZEventArgs&> LoadStarting;
    ZEvent<IExperimentControl&, ZEventArgs&> LoadFinished;
    // Before and after every state change the state machine attempts.
    ZEvent<IExperimentControl&, ZExperimentControlEventArgs&> StateChanging;
    ZEvent<IExperimentControl&, ZExperimentControlEventArgs&> StateChanged;
    // Not raised by this system.
    ZEvent<IExperimentControl&, ZExperimentControlEventArgs&> ExperimentEvent;
    // Around a change of the active settings id (no run).
    ZEvent<IExperimentControl&, ZExperimentControlEventArgs&> ActiveSettingsChanging;
    ZEvent<IExperimentControl&, ZExperimentControlEventArgs&> ActiveSettingsChanged;
    ZEvent<IExperimentControl&, ZVideoSensorEventArgs&> VideoSensorAnnounced;
    ZEvent<IExperimentControl&, ZVideoSensorEventArgs&> VideoSensorAdded;
    ZEvent<IExperimentControl&, ZVideoSensorEventArgs&> VideoSensorGone;
    ZEvent<IExperimentControl&, ZVideoSensorConnectionEventArgs&> VideoSensorConnected;
    // Not raised by this system.
    ZEvent<IExperimentControl&, ZVideoSensorConnectionEventArgs&> VideoSensorDisconnected;
    ZEvent<IExperimentControl&, ZActiveManualTargetsEventArgs&> ActiveManualTargetsChanged;
    ZEvent<IExperimentControl&, PlaybackEventArgs&> PlaybackEvent;
    // A recording applied the sensors' sampling periods.
    ZEvent<IExperimentControl&, ZEventArgs&> SamplingPrepared;
    ZEvent<IExperimentControl&, ZRunEventArgs&> RunCreated;
    ZEvent<IExperimentControl&, ZRunEventArgs&> RunResumed;
    ZEvent<IExperimentControl&, ZRunEventArgs&> RunDeleted;
    ZEvent<IExperimentControl&, ZRunEventArgs&> RunDeletedRestorable;
    ZEvent<IExperimentControl&, ZRunEventArgs&> RunRestored;
    // Not raised by this system.
    ZEvent<IExperimentControl&, ZRunEventArgs&> RunEventReserved;
    ZEvent<IExperimentControl&, ZRunEventArgs&> RunRenamed;
    ZEvent<IExperimentControl&, ZRunEventArgs&> CurrentRunChanged;
    // Not raised by this system (the experiment settings raise their own).
    ZEvent<IExperimentControl&, Conditions::ZSensorSamplingRateEventArgs&> SensorSamplingRateChanging;
    ZEvent<IExperimentControl&, Conditions::ZSensorSamplingRateEventArgs&> SensorSamplingRateChanged;
    // Around a change of one sensor's sampling rate; the first may be cancelled.
    ZEvent<IExperimentControl&, ZSamplingRateEventArgs&> SamplingRateChanging;
    ZEvent<IExperimentControl&, ZSamplingRateEventArgs&> SamplingRateChanged;
    ZEvent<IExperimentControl&, ZCommonSamplingRateRangeEventArgs&> CommonSamplingRateRangeChanged;

    // While playing back the replay's time, else the data timer's latest value (seconds).
    virtual ZPhysicalQuantity GetCurrentTime() const = 0;

    // ---- settings ----
    // A new settings set under the id; a taken id logs SettingsIdAlreadyExists
    // and answers the default settings.
    virtual ZExperimentSettings* CreateSettings(int settingsId, bool copyFromActive) = 0;
    // Deletes the set, or parks it for RestoreSettings; a missing id logs
    // SettingsIdDoenNotExist.
    virtual void DeleteSettings(int settingsId, bool park) = 0;
    virtual void DeleteAllSettings(bool park) = 0;
    virtual void RestoreSettings(int settingsId) = 0;
    // The set of a non-zero id, else the default settings.
    virtual ZExperimentSettings* GetSettings(int settingsId) = 0;
    // The active set, else the process-wide default settings.
    virtual ZExperimentSettings* GetActiveSettings() = 0;
    // The set the current run was started with, else the default settings.
    virtual ZExperimentSettings* GetRunSettings() = 0;
    virtual void SetActiveSettingsId(int settingsId) = 0;
    virtual int GetActiveSettingsId() const = 0;
    // The set of that id, or null.
    virtual ZExperimentSettings* FindSettings(int settingsId) const = 0;

    // ---- runs ----
    // The runs in creation order, hidden and deleted runs left out.
    virtual QList<int> GetRunNumbers() const = 0;
    virtual QMap<int, Namespaces::ZNumberedObjectID> GetRunIdMap() const = 0;
    virtual Namespaces::ZNumberedObjectID GetCurrentRunId() const = 0;
    virtual void SetCurrentRun(const Namespaces::ZNumberedObjectID& runId) = 0;
    // An empty run with the next free number, made current.
    virtual int CreateRun() = 0;
    virtual QString GetRunNameByNumber(int runNumber) const = 0;
    virtual QString GetRunName(const Namespaces::ZNumberedObjectID& runId) const = 0;
    virtual QUuid GetRunParameterId(const Namespaces::ZNumberedObjectID& runId) const = 0;
    virtual Namespaces::ZNumberedObjectID FindRunByParameterId(const QUuid& parameterId) const = 0;
    // Deletes the run's data; a restorable deletion hides the run until RestoreRun.
    virtual void DeleteRun(const Namespaces::ZNumberedObjectID& runId, bool restorable, int kind) = 0;
    virtual void DeleteAllRuns(bool restorable, int kind) = 0;
    virtual void DeleteLastRun(bool restorable, int kind) = 0;
    virtual void RestoreRun(int runNumber, const QUuid& parameterId) = 0;
    // Raises RunDeletedRestorable when restorable, else RunDeleted, for run 0.
    virtual void RaiseRunsEvent(bool restorable) = 0;

    // ---- trigger managers ----
    // A new trigger manager for the settings id, attached to the settings of
    // that id when they exist; 0.
    virtual int CreateTriggerManager(int settingsId, ZTriggerManager*& manager) = 0;
    // Detaches the manager from its settings and withdraws it (value 0, it
    // can be restored) or deletes it (any other value); 3 when the manager
    // is not registered.
    virtual int WithdrawTriggerManager(ZTriggerManager* manager, int value) = 0;
    // 20 (TriggerDoesNotExist) unless the manager was withdrawn.
    virtual int RestoreTriggerManager(ZTriggerManager* manager) = 0;

    // ---- state ----
    virtual bool IsStopped() const = 0;
    virtual RunState GetState() const = 0;
    // WaitingForStart, Recording or Monitoring.
    virtual bool IsSampling() const = 0;
    // Starts recording into a new run; true when a run was started.
    virtual bool RecordNewRun(Namespaces::ZNumberedObjectID& runId) = 0;
    // Starts recording that continues an existing run; true whether or not it started.
    virtual bool RecordIntoRun(const Namespaces::ZNumberedObjectID& runId) = 0;
    // Makes a run of the data logged inside the sensors' interface (or, with
    // openOnly, only opens and closes it); true when a run was made. The
    // state stays Stopped.
    virtual bool StartHarvestingData(const std::vector<Zuzer::ISensor*>& sensors,
                                     Namespaces::ZNumberedObjectID& runId, bool openOnly) = 0;
    virtual bool StartMonitoring() = 0;
    // ---- playback (of the active settings' playback run) ----
    // Follows the replay and plays back; true when playback started.
    virtual bool StartPlayback() = 0;
    virtual void StopPlayback() = 0;
    virtual bool PausePlayback() = 0;
    // Plays on at the active settings' speed.
    virtual bool ResumePlayback() = 0;
    virtual bool CanPlay() const = 0;
    virtual bool IsReplaying() const = 0;
    // The replay speed as a power of two.
    virtual void SetPlaybackSpeed(int speed) = 0;
    virtual int GetPlaybackSpeed() const = 0;
    // (slowest, fastest).
    virtual std::pair<int, int> GetPlaybackSpeedRange() const = 0;
    // Not implemented: log NotImplemented.
    virtual void SetPlaybackLoopRange(double start, double end) = 0;
    virtual void ClearPlaybackLoopRange() = 0;
    virtual bool CanIncreaseSpeed() const = 0;
    virtual bool CanDecreaseSpeed() const = 0;
    // Seeks to the time brought into the replay's range (seconds).
    virtual int SeekPlayback(double time) = 0;
    virtual double GetPlaybackTime() const = 0;
    // NaN for a bound the replay does not have.
    virtual void GetPlaybackRange(double& start, double& end) const = 0;
    // 0 a step forward, 1 and 2 a step back, 3 and 4 to the start, 5 to the end.
    virtual void StepPlayback(int kind) = 0;
    virtual void SetPlaybackVolume(double volume) = 0;
    virtual void SetPlaybackMuted(bool muted) = 0;
    virtual bool IsPlaybackMuted() const = 0;
    virtual bool IsAtPlaybackStart() const = 0;
    virtual bool IsAtPlaybackEnd() const = 0;
    // Ends whatever runs and returns to Stopped.
    virtual void Stop() = 0;
    virtual void SetSpareFlag(bool flag) = 0;
    virtual bool GetSpareFlag() const = 0;
    // Some sensor delivers data and none stands in the way of sampling.
    virtual bool IsHardwareReady() const = 0;
    virtual bool CanRecord() const = 0;
    virtual bool CanPlayBack() const = 0;
    virtual bool CanMonitor() const = 0;
    // The last ZuzerError code of the hardware, of a sampling preparation or
    // of a start of sampling.
    virtual int GetLastHardwareError() const = 0;
    virtual void SetSettingsFlag(bool flag) = 0;
    virtual bool GetSettingsFlag() const = 0;
    // When false, a new run that received no data is deleted when sampling stops.
    virtual void SetKeepEmptyRuns(bool keep) = 0;
    virtual bool GetKeepEmptyRuns() const = 0;
    virtual bool HasSensors() const = 0;
    virtual bool IsAnyInterfaceBusy() const = 0;

    // ---- manual sampling ----
    // In the Manual recording mode: one sample at the current time into each
    // active target; a target that took its sample moves to its next index.
    virtual void RecordManualSample() = 0;
    virtual void SetManualTarget(const ZData::ZManualSamplingTarget& target) = 0;
    // A list that differs from the current one replaces it, is announced
    // (ActiveManualTargetsChanged) and passed to the run control.
    virtual void SetActiveManualTargets(const ZData::ZManualSamplingTargets& targets) = 0;
    virtual ZData::ZManualSamplingTargets GetActiveManualTargets() const = 0;

    // ---- sampling rates of the hardware sensors ----
    // The standard rates the sensor can take, up to one per hour.
    virtual std::vector<SamplingRate> GetAvailableSamplingRates(const Zuzer::ISensor* sensor) const = 0;
    // The period the sensor behind the data source samples at.
    virtual SamplingRate GetSensorSamplingRate(const QUuid& sourceId) const = 0;
    virtual SamplingRate GetFastestHardwareRate() const = 0;
    // Announce (SamplingRateChanging, cancellable, then SamplingRateChanged)
    // and, with apply, set the rate on every sensor or on the sensor behind a
    // data source; an ExperimentControls::Error code.
    virtual int SetAllSamplingRates(SamplingRate rate, bool apply) = 0;
    virtual int SetSensorSamplingRate(const QUuid& sourceId, SamplingRate rate, bool apply) = 0;
    virtual int GetLastSamplingRate(SamplingRate& rate) const = 0;
};

} // namespace ExperimentControls
