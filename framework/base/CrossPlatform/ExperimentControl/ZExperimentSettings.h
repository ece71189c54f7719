#pragma once

#include "ExperimentControl/ExperimentControlCodes.h"
#include "ExperimentControl/IExperimentSettings.h"
#include "ExperimentControl/SensorSettingsCollection.h"
#include "Foundation/Events/ZEventHandlerHost.h"

#include <QList>
#include <QString>
#include <QVector>

#include <memory>

class ZEventArgs;
class ZExperimentSettingsPersistence;
class ZStartStopCondition;
class ZTriggerManager;

namespace Conditions {
class ICondition;
class ZConditionEventArgs;
} // namespace Conditions

namespace Zuzer {
class IZuzer;
class ISensor;
class SensorEventArgs;
} // namespace Zuzer

// One set of experiment settings: how the next run is taken and how runs are
// played back. The experiment control keeps several under settings ids, marks
// one as active and copies the active one into its run copy when a recording
// or monitoring starts; a process-wide default set (id 0) stands in while no
// id is active.
//
// Rates: every sensor is sampled either at the common sampling rate or at the
// rate of its own sensor settings, one per sensor present (sensors that go
// are parked until they return). The common rates offered are the standard
// rates that every ready sensor supports, and the common rate is kept within
// them as sensors come, go and change readiness. The control forwards the
// hardware manager's sensor and interface events to the hooks below.
//
// A set created by id follows the control's run events and the hardware
// manager's sensor-period events. Operations that raise events keep the set
// busy (IsBusy) so that the registry never deletes it under its own raise.
// GUI thread.
class ZExperimentSettings : public ExperimentControls::IExperimentSettings, public ZEventHandlerHost
{
public:
    // Continuous, Record, 20 Hz common rate not in use, no sensors, no playback run.
    explicit ZExperimentSettings(int settingsId);
    // The default settings' form: id 0, following only the run deletions and
    // restorations, with no common rates built.
    ZExperimentSettings();
    ~ZExperimentSettings() override;

    // The process-wide settings that stand in whenever no settings id is
    // active; created on first use.
    static ZExperimentSettings* GetDefaultSettings();
    // Deletes them (the experiment control's shutdown); the next use makes new ones.
    static void DeleteDefaultSettings();
    // Once per default settings: gives them the default common rate (the
    // experiment control's start).
    static void InitStandardRates();
    // 20 Hz without sensors, else the slowest of the sensors' default rates.
    static SamplingRate DefaultCommonRate();
    // The fastest and the slowest rate that every ready sensor supports: the
    // whole standard table without ready sensors.
    static SamplingRate getFastestCommonSamplingRate();
    static SamplingRate getSlowestCommonSamplingRate();

    // ---- ISavable: the content of an "ExperimentSettings" element ----
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    // ---- IExperimentSettings ----
    int GetSettingsId() const override { return m_settingsId; }
    int GetTag() const override { return m_tag; }
    void SetTag(int tag) override { m_tag = tag; }
    bool GetReservedFlag() const override { return false; }
    bool IsActive() const override;
    int GetToolMode() const override { return m_toolMode; }
    void SetToolMode(int mode) override;
    SamplingRate GetFastestCommonSamplingRate() const override { return getFastestCommonSamplingRate(); }
    SamplingRate GetSlowestCommonSamplingRate() const override { return getSlowestCommonSamplingRate(); }
    SamplingRate GetCommonSamplingRate() const override { return m_commonRate; }
    void SetCommonSamplingRate(SamplingRate rate) override;
    bool CanUseCommonSamplingRate() const override;
    QUuid GetTargetSensor() const override { return m_targetSensor; }
    void SetTargetSensor(const QUuid& sensorId) override;
    const std::vector<SamplingRate>& GetCommonSamplingRates() const override { return m_commonRates; }
    bool IsUsingCommonSamplingRate() const override { return m_activeSensor.isNull(); }
    void SetUseCommonSamplingRate(bool use) override;
    void IncreaseCommonSamplingRate() override;
    void DecreaseCommonSamplingRate() override;
    bool CanChangeSamplingRate() const override;
    bool CanIncreaseCommonSamplingRate() const override;
    bool CanDecreaseCommonSamplingRate() const override;
    ExperimentControls::SensorSettingsCollection* GetSensorSettingsCollection() override
    {
        return &m_sensorSettings;
    }
    ExperimentControls::ISensorSettings* GetActiveSensorSettings() const override;
    void SetActiveSensorSettingsById(const QUuid& sensorId, bool apply) override;
    void SetActiveSensorSettings(ExperimentControls::ISensorSettings* entry, bool apply) override;
    bool IsValid() const override { return true; }
    int GetRecordingMode() const override { return m_recordingMode; }
    void SetRecordingMode(int mode) override;
    bool GetNoHardwareFlag() const override { return m_noHardware; }
    void SetNoHardwareFlag(bool flag) override;
    Namespaces::ZNumberedObjectID GetPlaybackRun() const override { return m_playbackRun; }
    void SetPlaybackRun(const Namespaces::ZNumberedObjectID& run) override;
    QMap<int, double>& GetPlaybackPositions() override { return m_playbackPositions; }
    void SetPlaybackPosition(int runNumber, double seconds) override;
    double GetPlaybackPosition(int runNumber) const override;
    int RemovePlaybackPosition(int runNumber) override;
    void SetPlaybackSpeed(int speed) override;
    int GetPlaybackSpeed() const override { return m_playbackSpeed; }
    bool GetPlaybackRepeat() const override { return m_playbackRepeat; }
    void SetPlaybackRepeat(bool repeat) override;
    int EnterPlayback() override;
    ZStartStopCondition* GetStartCondition() const override { return m_startCondition.get(); }
    ZStartStopCondition* GetStopCondition() const override { return m_stopCondition.get(); }

    // Follows a trigger manager of these settings: each of its changes, and
    // its coming and going, raise TriggersChanged.
    void AttachTriggerManager(ZTriggerManager* manager);
    void DetachTriggerManager(ZTriggerManager* manager);
    // The sensor settings of sensors that were not connected when these
    // settings were read, kept for their return and the next save.
    int GetUnmatchedSensorSettingsCount() const;

    // The use-common-rate choice itself (IsUsingCommonSamplingRate answers
    // whether a sensor's settings are active).
    bool GetUseCommonSamplingRate() const { return m_useCommonRate; }
    // A copy of the standard rates.
    std::vector<SamplingRate> GetStandardSamplingRates() const;
    // Gives the listed sensors that have settings here the rate (brought within
    // their limits while the common rate is used): the hardware takes it when
    // the settings may be edited now, pausing sampling around it, and the rate
    // becomes what the hardware took. Raises SensorSamplingRateChanged and
    // SettingsChanged. Nothing when the rate may not change now.
    void SetSensorsSamplingRate(const QVector<Zuzer::ISensor*>& sensors, SamplingRate& rate);
    void SetSensorSamplingRate(Zuzer::ISensor* sensor, SamplingRate rate);
    // Stopped; or monitoring with the run taken with the active settings.
    bool CanEdit() const;
    // The hardware sensor of the active sensor settings, or null.
    Zuzer::ISensor* GetActiveSensor() const;
    // The id of the active sensor (null while the common rate is used).
    QUuid GetActiveSensorId() const { return m_activeSensor; }
    // The live settings of that sensor, or null.
    const ZSensorSettings* GetSensorSettings(const QUuid& sensorId) const
    {
        return m_sensorSettings.Find(sensorId);
    }
    // The settings of a sensor that went away, kept until it returns.
    const ExperimentControls::SensorSettingsCollection& GetParkedSensorSettings() const
    {
        return m_parkedSensorSettings;
    }
    // "EC::Settings ID = ..., Common SR = ..., UseCommon = 0|1, Recording mode = ...".
    QString ToString() const;

    // ---- what the control forwards from the hardware manager ----
    void OnSensorAdded(Zuzer::ISensor* sensor);
    void OnSensorDetached(Zuzer::ISensor* sensor);
    void OnSensorAttachedAgain(Zuzer::ISensor* sensor);
    // A sensor became ready or not ready; the sensor may be null.
    void OnReadinessChanged(Zuzer::ISensor* sensor, bool ready);
    void OnInterfacesChanged();
    // Any other hardware notice the settings show.
    void OnHardwareNotice();

    // ---- rate rules ----
    // Rebuilds the common rates and keeps the common rate within them as a
    // sensor came (reason 0), went or came back (1), lost its active settings
    // (2), became ready (3) or not ready (4); raises CommonSamplingRateChanged
    // and the control's CommonSamplingRateRangeChanged. Nothing without a
    // ready sensor.
    void UpdateCommonSamplingRate(int reason, Zuzer::ISensor* sensor);
    void RebuildCommonSamplingRates();
    // Two or more sensor settings, all at one rate: that rate.
    bool AllSensorsShareRate(SamplingRate& rate) const;
    // A sensor's period was set or its limits changed (the hardware manager's events).
    void OnSensorSamplingRateChanged(Zuzer::IZuzer& hardware, Zuzer::SensorEventArgs& args);
    void OnSensorLimitsChanged(Zuzer::IZuzer& hardware, Zuzer::SensorEventArgs& args);
    // A sensor settings object announces a coming rate change: vetoed while
    // these settings record.
    void OnSensorSamplingRateChanging(ExperimentControls::IExperimentControl& control,
                                      Conditions::ZSensorSamplingRateEventArgs& args);

    // Takes over what decides the next run: recording mode, common rate and
    // its use, playback run, active sensor, and a copy of every sensor
    // settings object (linked where the sensors share a clock); every run with
    // a saved position gets "not set". Id, tag, tool mode, target sensor,
    // speed, repeat, the no-hardware flag and the played runs stay.
    void CopyFrom(const ZExperimentSettings& source);
    // Deletes every live sensor settings object (a run copy after its run).
    void ClearSensorSettings();
    // The control made these settings active, or made others active.
    void Activate();
    void Deactivate();

    // An operation that raises events is under way.
    bool IsBusy() const { return m_busy != 0; }

private:
    // Marks the settings busy while an operation that raises events runs.
    class BusyScope
    {
    public:
        explicit BusyScope(ZExperimentSettings& settings) : m_settings(settings) { ++m_settings.m_busy; }
        ~BusyScope() { --m_settings.m_busy; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        ZExperimentSettings& m_settings;
    };
    friend class ZExperimentSettingsPersistence;
    friend class ZSettingsPlayback;
    friend class ZSettingsSensorRoster;

    void FollowControl(bool withCurrentRun);
    void FollowHardware();
    void Raise(ZEvent<IExperimentSettings&, ExperimentControls::ZExperimentSettingsEventArgs&>& event);
    void RaiseSensorSamplingRateChanged(const QUuid& sensorId, const SamplingRate& oldRate,
                                        const SamplingRate& newRate);
    void Adopt(std::unique_ptr<ZSensorSettings> entry);
    std::unique_ptr<ZSensorSettings> Release(const QUuid& sensorId);
    // The entry with the smallest (first) or greatest (last) sensor id, or null.
    ZSensorSettings* FirstEntry() const;
    ZSensorSettings* LastEntry() const;
    void OnSensorSettingsEvent(ExperimentControls::ISensorSettings& sender,
                               ExperimentControls::ZExperimentSensorSettingsEventArgs& args);
    void OnSensorSamplingRateChangedEvent(ExperimentControls::IExperimentControl& control,
                                          Conditions::ZSensorSamplingRateEventArgs& args);
    void OnCurrentRunChanged(ExperimentControls::IExperimentControl& control,
                             ExperimentControls::ZRunEventArgs& args);
    void OnRunDeleted(ExperimentControls::IExperimentControl& control,
                      ExperimentControls::ZRunEventArgs& args);
    void OnRunRestored(ExperimentControls::IExperimentControl& control,
                       ExperimentControls::ZRunEventArgs& args);
    void OnTriggerManagerChanged(Conditions::ICondition& manager, Conditions::ZConditionEventArgs& args);

    QList<int> m_playedRuns;
    QMap<int, double> m_playbackPositions;
    bool m_suppressPositionStore = false;
    int m_playbackSpeed = 0;
    bool m_playbackRepeat = false;
    ExperimentControls::SensorSettingsCollection m_sensorSettings;
    ExperimentControls::SensorSettingsCollection m_parkedSensorSettings;
    QUuid m_activeSensor;
    int m_settingsId;
    int m_tag = 0;
    int m_recordingMode = ExperimentControls::RecordingMode::Continuous;
    bool m_noHardware = false;
    // Guards SetSensorsSamplingRate against re-entry through its events.
    int m_rateUpdateDepth = 0;
    SamplingRate m_commonRate;
    bool m_useCommonRate = false;
    std::vector<SamplingRate> m_commonRates;
    QUuid m_targetSensor;
    Namespaces::ZNumberedObjectID m_playbackRun;
    int m_toolMode = ExperimentControls::ToolMode::Record;
    int m_busy = 0;
    std::unique_ptr<ZStartStopCondition> m_startCondition;
    std::unique_ptr<ZStartStopCondition> m_stopCondition;
    std::unique_ptr<ZExperimentSettingsPersistence> m_persistence;
};
