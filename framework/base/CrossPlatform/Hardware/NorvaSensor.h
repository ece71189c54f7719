#pragma once

#include "Hardware/INorvaMeasurementSensor.h"
#include "Hardware/INorvaSensorHost.h"
#include "Hardware/Macros/NorvaMacroList.h"
#include "Hardware/NorvaSensorDatasheet.h"
#include "Hardware/NorvaSensorMeasurementSet.h"
#include "Hardware/NorvaSensorRate.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUuid>
#include <QVector>

#include <memory>
#include <vector>

class DatasheetManager;
class INorvaInterface;
class NorvaInterfaceChannel;
class NorvaMeasurement;
struct NorvaDigitalEvent;

// One physical sensor (or one built-in sensing element of an interface) as
// its datasheet describes it: identity, sampling limits and period, its
// measurements and the macro list that decodes its sample records, the
// channels it occupies and their interface, and the per-model options. Its
// sample path: an interface hands it a block of whole records
// (ProcessSampleData), the sensor stamps kept record k with start + k ×
// period and runs its macros over the block; the measurements raise the
// new-data events. It owns its measurements (and through them the macros);
// not its channels or interface. Everything runs on the thread that drives
// the hardware manager; no lock, and the events go out synchronously on the
// manager.
class NorvaSensor : public INorvaMeasurementSensor
{
public:
    // The datasheet set must outlive the sensor (null: the process-wide one).
    // host: what it asks of the hardware manager and reports to it, for the
    // sensor, its measurements and their macros (null: it works alone and
    // reports to nobody); it must outlive the sensor.
    explicit NorvaSensor(DatasheetManager* datasheets = nullptr, INorvaSensorHost* host = nullptr);
    ~NorvaSensor() override;
    NorvaSensor(const NorvaSensor&) = delete;
    NorvaSensor& operator=(const NorvaSensor&) = delete;

    // Lets the hardware manager make sensors of this class.
    static void RegisterCreator(DatasheetManager* datasheets = nullptr);

    // ---- Zuzer::ISensor ----
    QUuid GetEUID() const override { return m_euid; }
    QString GetName() const override { return m_name; }
    int GetSensorId() const override { return m_typeId; }
    QList<double> GetAuxiliaryList() const override { return {}; }
    double GetSamplePeriod(bool actual) const override { return actual ? m_samplePeriod : m_requestedPeriod; }
    // 1 while the sensor samples (outside burst monitoring): nothing changes.
    int SetSamplePeriod(double seconds) override;
    bool IsReady() const override;
    bool IsEnabled() const override { return m_enabled; }
    bool IsUserTurnedOn() const override { return m_userTurnedOn; }
    bool IsActive() const override { return m_enabled && m_userTurnedOn; }
    bool IsDigitalAdapterSensor() const override;
    bool IsPhotogateTimer() const override { return m_isPhotogateTimer; }
    // The datasheet sets "IsDigitalCounter": the sensor counts edges.
    bool IsDigitalCounter() const { return m_isDigitalCounter; }
    bool IsStreamingSensor() const override { return !IsDigitalAdapterSensor() && !IsPhotogateTimer(); }
    bool IsRateExcluded() const override { return false; }
    bool IsAlwaysListed() const override { return true; }
    bool HasSecondListing() const override { return false; }
    Zuzer::IInterface* GetInterface() const override;
    std::vector<Zuzer::IMeasurement*> GetMeasurements() const override;
    double GetMinRatePeriod() const override;
    double GetMaxRatePeriod(bool adjusted, bool burst) const override;
    double GetDefaultSamplePeriod() const override { return m_defaultPeriod; }
    QVector<Zuzer::ISensor*> GetRateLinkedSensors() const override;
    bool QueryFlag() const override { return false; }
    bool IsCommandAvailable() const override { return false; }
    void RunCommand() override {}

    // ---- INorvaSensor ----
    bool IsFrameComplete() const override { return m_frameComplete; }
    // Before each run: the pause is latched, the macros start over and the
    // sample index is 0 (1 for sensors whose first sample is at one period).
    void ResetMeasurements() override;
    void RemoveAllMeasurements(bool keep) override;
    bool LoadDatasheet(const QDomElement& datasheet) override;
    void InitSensorOptions() override;
    void AnnounceSensor() override;
    bool Load(const QDomElement& element) override;
    bool Save(QDomElement& element) override;
    Zuzer::InterfaceChannelCollection GetChannels() const override;
    bool IsGroup3() const override;
    bool IsUnplacedDigitalSensor() const override;
    bool IsDetached() const override { return m_detached; }
    void SetDetached(bool detached) override { m_detached = detached; }
    double GetStartTime() const override { return m_startTime; }
    void SetStartTime(double seconds) override { m_startTime = seconds; }

    // ---- INorvaMeasurementSensor ----
    QString GetMeasurementChannelLabel(const NorvaMeasurement& measurement) const override;
    bool GetMeasurementChannelFlag(const NorvaMeasurement& measurement) const override;
    double ReadCurrentValue(const NorvaMeasurement& measurement) override;
    NorvaMeasurement* FindMeasurementById(int id) const override;
    std::vector<NorvaMeasurement*> GetDataMeasurementList() const override;
    void SetFrameComplete() override { m_frameComplete = true; }
    void ApplySensorConstant(NorvaMeasurement& constant) override;
    bool ExecuteODOCmd(int command, void* data, int length, int* received) override;
    bool SetODOCapCoefficients(const QByteArray& text, Zuzer::ODOCapCoeffErrorCode& error) override;
    INorvaSensorDevice* GetSensorDevice() const override;
    int GetFirstChannelNumber() const override;
    int GetAdapterPortSensorId() const override;

    // ---- identity and description ----
    void SetName(const QString& name);
    QString GetModel() const { return m_model; }
    QString GetIconPath() const { return m_iconPath; }
    int GetClass() const { return m_class; }
    int GetNumInputs() const { return m_numInputs; }
    bool GetGroup3Flag() const { return m_group3AtLoad; }
    bool IsGroup6() const;
    bool IsGroup22() const;
    // The sensor's datasheet lists it in this sensor group.
    bool InGroup(int group) const;
    bool HasCalibration() const { return m_hasCalibration; }
    bool HasPolynomialCalibration() const { return m_hasPolynomialCalibration; }
    bool SupportsTrigger() const { return m_supportsTrigger; }
    int GetRecordSize() const { return m_recordSize; }
    // The stream's record size when the device sets it for the run (the
    // photogate timer's records grow with its counters).
    void SetRecordSize(int size) { m_recordSize = size; }
    // Reads "ID", "EUID" and "Name" only; true.
    bool LoadIdentity(const QDomElement& element);

    // ---- state ----
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    // Raises SensorTurnedOn or SensorTurnedOff when it changes.
    void SetUserTurnedOn(bool on);
    void SetQueryBlocked(bool blocked) { m_queryBlocked = blocked; }
    bool IsQueryBlocked() const { return m_queryBlocked; }

    // ---- the sample path ----
    // Decodes the whole records of the block (a trailing partial record is
    // never decoded); false for a sensor whose records have no bytes. Kept
    // record k is stamped start time + k × sample period.
    bool ProcessSampleData(const uchar* bytes, qint64 length, bool rawPass);
    bool ProcessDigitalEvent(const NorvaDigitalEvent& event);
    void DrainMacros() { m_macros.DrainDerivatives(); }
    // Before sampling starts: tare and zero-on-read priming; false without an
    // interface or measurements.
    bool PrepareStart();
    bool ClearZero();
    int GetSampleIndex() const { return m_sampleIndex; }
    void SetSampleIndex(int index) { m_sampleIndex = index; }
    // Keep one record in n (0: every record); the interfaces set it.
    void SetDecimation(int decimation) { m_decimation = decimation < 0 ? 0 : decimation; }
    int GetDecimation() const { return m_decimation; }
    int GetDecimationPhase() const { return m_decimationPhase; }
    NorvaMacroList& GetMacroList() { return m_macros; }

    // ---- measurements ----
    // Every measurement, internal ones too, in datasheet order.
    const std::vector<std::unique_ptr<NorvaMeasurement>>& GetAllMeasurements() const
    {
        return m_measurements;
    }
    std::vector<NorvaMeasurement*> GetVisibleMeasurements() const;
    std::vector<NorvaMeasurement*> GetConstantMeasurements() const;
    std::vector<NorvaMeasurement*> GetDefaultMeasurements() const;
    std::vector<NorvaMeasurement*> GetPreferredMeasurements() const;
    NorvaMeasurement* FindMeasurementByKey(int key) const;
    NorvaMeasurement* FindRangeMeasurement() const;
    // The position among the measurements whose macros read record bytes; -1
    // for any other.
    int GetTriggerMeasurementIndex(const NorvaMeasurement* measurement) const;
    int CountFactoryCalibrations() const;
    // Gives each factory two-point calibration its four points (x1, y1, x2,
    // y2) from points in order; false, changing nothing, when points holds
    // fewer than 4 × count values or the sensor fewer calibrations.
    bool SetFactoryCalibrations(int count, const QVector<double>& points);
    bool RemoveMeasurement(NorvaMeasurement* measurement, bool hideOnly);
    bool ShowMeasurement(NorvaMeasurement* measurement);
    void AnnounceMeasurements();
    // A new custom-timer measurement after the others, named name or
    // "Custom Timer #<n>"; its measurements are announced when asked.
    NorvaMeasurement* AddCustomTimerMeasurement(const QString& name, bool announce);
    // Every measurement's availability follows the plug state of the
    // channels.
    void UpdateMeasurementAvailability();
    bool SelectInput(int input);

    // ---- which measurements the rest of the system sees ----
    // May the sensor go? False while queries are blocked; otherwise the
    // listeners' answer to SensorInUseQuery (starting false), refused for an
    // adapter sensor the digital adapter holds on and for a photogate timer
    // off a Quartz classic channel.
    bool QueryUse();
    // Announces every measurement anew: forgets the active mask and runs
    // UpdateMeasurementSet.
    void RefreshMeasurementSet();
    // Sensors with a measurement mask: reads the mask from the interface and
    // makes the measurements that appeared available and those that went
    // (with what derives from them) unavailable.
    void UpdateMeasurementSet();
    // Shows or hides the measurement of the id; false when there is none.
    bool SetMeasurementState(int id, bool shown, bool visible, bool announce, bool keep);
    // The timing configuration of a sensor whose datasheet gives its
    // measurements a "UKTimingMask": the type selects the measurements shown.
    void SetTimingConfiguration(int type, int mask);
    // Type 221, or a group-6 sensor on a Trellis-family interface whose
    // first channel is not a Quartz classic analog channel.
    bool CheckGroup6Channel() const;
    int GetMeasurementMaskSize() const { return m_maskSize; }
    // After a placement the period asked for is the one the sensor got.
    void ResetRequestedPeriod() { m_requestedPeriod = m_samplePeriod; }
    int GetActiveMeasurementMask() const { return m_activeMask; }

    // ---- where it sits ----
    // The interface the sensor is attached to (not owned).
    void SetInterface(INorvaInterface* owner);
    INorvaInterface* GetOwner() const { return m_interface; }
    // The interface appends the channels it places the sensor on.
    void AddChannel(NorvaInterfaceChannel* channel);
    void ClearChannels() { m_channels.clear(); }
    void RemoveChannel(Zuzer::IInterfaceChannel* channel);
    bool ReplaceChannels(const Zuzer::InterfaceChannelCollection& oldChannels,
                         const Zuzer::InterfaceChannelCollection& newChannels);
    int GetChannelIndex() const;

    // ---- options ----
    bool SupportsGain() const { return m_supportsGain; }
    void SetGainIndex(int index) { m_gainIndex = index; }
    int GetGainIndex() const { return m_gainIndex; }
    void SetSecondGainIndex(int index) { m_secondGainIndex = index; }
    int GetSecondGainIndex() const { return m_secondGainIndex; }
    int GetMaxGain() const { return m_maxGain; }
    int GetGainInputCount() const { return m_gainInputs; }
    QVector<int> GetGainList() const { return m_gainList; }
    bool SupportsResolution() const { return m_supportsResolution; }
    int GetResolution() const { return m_resolution; }
    void SetResolution(int counts);
    double GetDistanceForFullRotation() const { return m_distanceForFullRotation; }
    void SetDistanceForFullRotation(double metres);
    // The preset whose distance equals the current one; 5 when none does.
    int GetDistancePresetIndex() const;
    bool HasDistancePresets() const { return m_hasDistancePresets; }
    bool SupportsZeroOnStart() const { return m_supportsZeroOnStart; }
    void SetZeroOnStart(bool zero) { m_zeroOnStart = zero; }
    bool GetZeroOnStart() const { return m_zeroOnStart; }
    bool IsZeroOnRead() const { return m_zeroOnRead; }
    // The datasheet's "SendResetCmd": a period request also resets the sensor.
    bool GetSendResetCmd() const { return m_sendResetCmd; }
    // The sensor takes the measurement-select command.
    bool HasMeasurementSelect() const { return m_measurementSelect; }
    int GetTimingConfigurationType() const { return m_timingType; }
    int GetTimingConfigurationMask() const { return m_timingMask; }
    bool CanChangeSign() const;
    void SetChangeSign(bool change);
    bool GetChangeSign() const;
    // Points the voltage measurement of a gain-switching sensor at the raw
    // channel of the selected gain; true.
    bool UpdateVoltageRangeNames();
    bool NeedsSettleDelay() const;

    // A rate text of a datasheet ("20Hz", "2s", "0.5s", "5ms", "1kHz") as a
    // period in seconds; the fallback for an empty, malformed or zero text.
    static double PeriodFromRateText(const QString& text, double fallback);

    static constexpr double kInitialPeriod = 0.5;
    static constexpr double kDefaultRatePeriod = 0.1;
    // The timing configuration of a sensor that has none.
    static constexpr int kNoTimingConfiguration = 32;

private:
    friend class NorvaSensorDatasheet;
    friend class NorvaSensorElement;
    friend class NorvaSensorGain;
    friend class NorvaSensorMeasurementSet;
    friend class NorvaSensorRate;
    friend class NorvaSensorSamplePath;
    friend class NorvaSensorWheel;

    void ReportSensor(INorvaSensorHost::SensorEvent event, Zuzer::ISensor* sensor) const;
    void ReportMeasurement(INorvaSensorHost::MeasurementEvent event, Zuzer::IMeasurement* measurement) const;
    void ReportAdded(Zuzer::IMeasurement* measurement, bool flag) const;
    void ReportRemoved(Zuzer::IMeasurement* measurement, bool keep) const;
    NorvaMeasurement* MeasurementOfMacro(const NorvaMeasurementMacro* macro) const;
    void BuildGainList();
    NorvaInterfaceChannel* FirstChannel() const;

    DatasheetManager* m_datasheets;
    int m_typeId = 0;
    QUuid m_euid;
    QString m_name;
    QString m_model;
    QString m_iconPath;
    int m_class = 0;
    bool m_group3AtLoad = false;
    double m_samplePeriod = kInitialPeriod;
    double m_defaultPeriod = 0.0;
    double m_requestedPeriod = kInitialPeriod;
    double m_minRatePeriod = 0.0;
    double m_maxRatePeriod = kInitialPeriod;
    double m_maxBurstPeriod = kInitialPeriod;
    double m_startTime = 0.0;
    int m_recordSize = 0;
    int m_sampleIndex = 0;
    int m_decimation = 0;
    int m_decimationPhase = 0;
    int m_maskSize = 0;
    int m_activeMask = -1;
    int m_numInputs = 1;
    INorvaInterface* m_interface = nullptr;
    std::vector<std::unique_ptr<NorvaMeasurement>> m_measurements;
    NorvaMacroList m_macros;
    QVector<NorvaInterfaceChannel*> m_channels;
    bool m_isDigitalCounter = false;
    bool m_isPhotogateTimer = false;
    bool m_measurementSelect = false;
    bool m_supportsTrigger = false;
    bool m_frameComplete = false;
    bool m_hasCalibration = false;
    bool m_hasPolynomialCalibration = false;
    bool m_supportsTareCmd = false;
    bool m_firstSampleAtT1 = false;
    bool m_supportsRange = false;
    bool m_supportsGain = false;
    bool m_supportsResolution = false;
    bool m_hasDistancePresets = false;
    bool m_supportsZeroOnStart = false;
    int m_gainIndex = 0;
    int m_secondGainIndex = 0;
    int m_gainInputs = 0;
    int m_maxGain = 0;
    QVector<int> m_gainList;
    int m_resolution = 0;
    double m_distanceForFullRotation = 0.0;
    int m_timingType = kNoTimingConfiguration;
    int m_timingMask = 0;
    bool m_zeroOnStart = true;
    bool m_zeroOnRead = false;
    bool m_hasOffsetZero = false;
    bool m_sendResetCmd = false;
    bool m_queryBlocked = false;
    bool m_detached = false;
    bool m_enabled = true;
    bool m_userTurnedOn = true;
    QVector<QPair<int, double>> m_distancePresets;
    // The sensor's collaborators, each working on the sensor's fields.
    NorvaSensorDatasheet m_datasheetReader{*this};
    NorvaSensorMeasurementSet m_measurementSet{*this};
    NorvaSensorRate m_rate{*this};
};
