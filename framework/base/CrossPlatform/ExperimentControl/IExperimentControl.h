#pragma once

#include "DataStore/RunParameters/ZNumberedObjectID.h"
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
#include "Foundation/IMajorSubsystem.h"
#include "Foundation/ZEvent.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <vector>

class ZExperimentSettings;

namespace Zuzer {
class ISensor;
} // namespace Zuzer

namespace ExperimentControls {

// The experiment control as the rest of the program sees it: the run state
// machine, the runs, the experiment settings sets and the events that the
// application, the count-down clock and the graph follow. Everything runs on
// the GUI thread. Events are raised synchronously with the control as sender;
// a subscriber may call back into the control.
class IExperimentControl : public IMajorSubsystem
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

    // ---- state ----
    virtual bool IsStopped() const = 0;
    virtual RunState GetState() const = 0;
    // WaitingForStart, Recording or Monitoring.
    virtual bool IsSampling() const = 0;
    // Starts recording into a new run; true when a run was started.
    virtual bool RecordNewRun(Namespaces::ZNumberedObjectID& runId) = 0;
    // Starts recording that continues an existing run; true when it started.
    virtual bool RecordIntoRun(const Namespaces::ZNumberedObjectID& runId) = 0;
    virtual bool StartMonitoring() = 0;
    // Plays the active settings' playback run back; true when playback started.
    virtual bool StartPlayback() = 0;
    virtual void StopPlayback() = 0;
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
