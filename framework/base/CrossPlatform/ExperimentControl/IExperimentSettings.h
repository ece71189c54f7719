#pragma once

#include "DataStore/RunParameters/ZNumberedObjectID.h"
#include "DataStore/Values/SamplingRate.h"
#include "ExperimentControl/ZExperimentSensorSettingsEventArgs.h"
#include "ExperimentControl/ZExperimentSettingsEventArgs.h"
#include "ExperimentControl/ZRunEventArgs.h"
#include "ExperimentControl/ZSensorSamplingRateEventArgs.h"
#include "Foundation/Events/ZEvent.h"
#include "Foundation/Xml/ISavable.h"

#include <QMap>
#include <QUuid>

#include <vector>

class ZStartStopCondition;

namespace ExperimentControls {

class IExperimentControl;
class ISensorSettings;
class SensorSettingsCollection;

// One set of experiment settings as the rest of the program sees it: how the
// next run is taken (recording mode, the common sampling rate or a rate per
// sensor, the active and the target sensor, whether the run needs hardware)
// and how runs are played back (the playback run, a saved position per run,
// speed and repeat), with the start and stop conditions of a recording.
// Saved and loaded as the content of an "ExperimentSettings" element. Events
// are raised synchronously, with the settings (or, for the sensor-rate
// events, the experiment control) as sender. GUI thread.
class IExperimentSettings : public ISavable
{
public:
    IExperimentSettings() = default;
    IExperimentSettings(const IExperimentSettings&) = delete;
    IExperimentSettings& operator=(const IExperimentSettings&) = delete;
    ~IExperimentSettings() override = default;

    // ---- events, in this order ----
    // A trigger manager attached or detached, or an attached one changed.
    ZEvent<IExperimentSettings&, ZExperimentSettingsEventArgs&> TriggersChanged;
    ZEvent<IExperimentSettings&, ZExperimentSettingsEventArgs&> CommonSamplingRateChanged;
    // Not raised by this system.
    ZEvent<IExperimentSettings&, ZExperimentSettingsEventArgs&> SettingsEvent3;
    ZEvent<IExperimentSettings&, ZExperimentSettingsEventArgs&> RecordingModeChanged;
    ZEvent<IExperimentSettings&, ZExperimentSettingsEventArgs&> NoHardwareFlagChanged;
    // A sensor came, went or changed, or a sensor's rate was set.
    ZEvent<IExperimentSettings&, ZExperimentSettingsEventArgs&> SettingsChanged;
    ZEvent<IExperimentSettings&, ZExperimentSettingsEventArgs&> ActiveSensorSettingsChanged;
    ZEvent<IExperimentSettings&, ZExperimentSettingsEventArgs&> ToolModeChanged;
    // Not raised by this system.
    ZEvent<IExperimentControl&, Conditions::ZSensorSamplingRateEventArgs&> SensorSamplingRateChanging;
    // The rate of some sensors was set (sender: the experiment control).
    ZEvent<IExperimentControl&, Conditions::ZSensorSamplingRateEventArgs&> SensorSamplingRateChanged;
    // While playing back: the new playback run first, the run that caused the change second.
    ZEvent<IExperimentSettings&, ZRunEventArgs&> PlaybackRunChanged;
    ZEvent<IExperimentSettings&, ZExperimentSettingsEventArgs&> PlaybackSpeedChanged;
    ZEvent<IExperimentSettings&, ZExperimentSettingsEventArgs&> PlaybackRepeatChanged;
    // Not raised by this system.
    ZEvent<ISensorSettings&, ZExperimentSensorSettingsEventArgs&> SensorSettingsEvent1;
    ZEvent<ISensorSettings&, ZExperimentSensorSettingsEventArgs&> SensorSettingsEvent2;

    virtual int GetSettingsId() const = 0;
    // A number kept for the owner; not copied.
    virtual int GetTag() const = 0;
    virtual void SetTag(int tag) = 0;
    // Always false.
    virtual bool GetReservedFlag() const = 0;
    // These are the experiment control's active settings.
    virtual bool IsActive() const = 0;
    virtual int GetToolMode() const = 0;
    // Record stops the experiment control, Playback starts playing back.
    virtual void SetToolMode(int mode) = 0;

    // ---- sampling rates ----
    // The fastest and slowest rate every ready sensor supports.
    virtual SamplingRate GetFastestCommonSamplingRate() const = 0;
    virtual SamplingRate GetSlowestCommonSamplingRate() const = 0;
    virtual SamplingRate GetCommonSamplingRate() const = 0;
    // Stores the rate unchecked and raises CommonSamplingRateChanged.
    virtual void SetCommonSamplingRate(SamplingRate rate) = 0;
    virtual bool CanUseCommonSamplingRate() const = 0;
    virtual QUuid GetTargetSensor() const = 0;
    // A sensor the hardware manager knows and that may be chosen, or none.
    virtual void SetTargetSensor(const QUuid& sensorId) = 0;
    // The standard rates every ready sensor supports, slowest first.
    virtual const std::vector<SamplingRate>& GetCommonSamplingRates() const = 0;
    // No sensor's own settings are active.
    virtual bool IsUsingCommonSamplingRate() const = 0;
    virtual void SetUseCommonSamplingRate(bool use) = 0;
    // Step the common rate to the next faster or slower common rate.
    virtual void IncreaseCommonSamplingRate() = 0;
    virtual void DecreaseCommonSamplingRate() = 0;
    virtual bool CanChangeSamplingRate() const = 0;
    virtual bool CanIncreaseCommonSamplingRate() const = 0;
    virtual bool CanDecreaseCommonSamplingRate() const = 0;
    // The sensor settings of the sensors present.
    virtual SensorSettingsCollection* GetSensorSettingsCollection() = 0;
    // The entry of the active sensor, or null.
    virtual ISensorSettings* GetActiveSensorSettings() const = 0;
    // An id without an entry is ignored; the null id makes the common rate active.
    virtual void SetActiveSensorSettingsById(const QUuid& sensorId, bool apply) = 0;
    virtual void SetActiveSensorSettings(ISensorSettings* entry, bool apply) = 0;
    virtual bool IsValid() const = 0;

    // ---- how runs are taken ----
    virtual int GetRecordingMode() const = 0;
    virtual void SetRecordingMode(int mode) = 0;
    // Runs are taken without hardware (samples entered by hand).
    virtual bool GetNoHardwareFlag() const = 0;
    virtual void SetNoHardwareFlag(bool flag) = 0;
    // The conditions that start and stop a recording (owned by the settings).
    virtual ZStartStopCondition* GetStartCondition() const = 0;
    virtual ZStartStopCondition* GetStopCondition() const = 0;

    // ---- playback ----
    virtual Namespaces::ZNumberedObjectID GetPlaybackRun() const = 0;
    virtual void SetPlaybackRun(const Namespaces::ZNumberedObjectID& run) = 0;
    // Seconds into each run; +infinity where none was saved.
    virtual QMap<int, double>& GetPlaybackPositions() = 0;
    virtual void SetPlaybackPosition(int runNumber, double seconds) = 0;
    virtual double GetPlaybackPosition(int runNumber) const = 0;
    // Removes the run's positions; how many there were.
    virtual int RemovePlaybackPosition(int runNumber) = 0;
    // The replay speed as a power of two; the experiment control applies it.
    virtual void SetPlaybackSpeed(int speed) = 0;
    virtual int GetPlaybackSpeed() const = 0;
    // Whether a replay starts over at its end; the replay control applies it.
    virtual bool GetPlaybackRepeat() const = 0;
    virtual void SetPlaybackRepeat(bool repeat) = 0;
    // Replays the playback run from its saved position and enters the
    // playback tool mode (without its event); the seek's result.
    virtual int EnterPlayback() = 0;
};

} // namespace ExperimentControls
