#pragma once

#include "DataSources/Bases/ZDataMeasurementWithInterface.h"
#include "DataSources/Sensor/ZSensorMeasurementEventArgs.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "Foundation/Events/ZEvent.h"

#include <QList>
#include <QString>
#include <QUuid>

class QObject;

namespace Zuzer {
class IMeasurement;
class ISensor;
class MeasurementNumFmtDigitsCountChangedEventArgs;
class MeasurementPreferredColorChangedEventArgs;
} // namespace Zuzer

// The column of one measurement of a connected sensor (type 1000). It is
// bound to a hardware measurement, takes its names (unless loaded ones are
// present), units, generic type, display range, accuracy, number format and
// colour from it, and at each run makes the run's data set and connects it
// to the hardware's data stream: every block of new samples is appended by
// the data set itself. An unplugged sensor leaves the column unbound with
// every sample recorded so far; binding again makes it record again. A
// virtual column shares the hardware measurement of a real one. GUI thread.
class ZSensorMeasurement : public ZDataMeasurementWithInterface<ZData::IDataMeasurement>,
                           public ZData::ISensorMeasurement
{
    using Joined = ZDataMeasurementWithInterface<ZData::IDataMeasurement>;

public:
    // The configurable sensor, and its measurement whose type and units the user sets.
    static constexpr int ConfigurableSensorId = 20165;
    static constexpr int ConfigurableMeasurementId = 5;
    // The sensor whose columns take their saved names.
    static constexpr int NamedColumnsSensorId = 21000;

    ZEvent<ZData::ISensorMeasurement&, ZData::ZSensorMeasurementEventArgs&> SensorConditionEvent;
    ZEvent<ZData::ISensorMeasurement&, ZData::ZSensorMeasurementEventArgs&> SensorNoConditionEvent;

    // For loading: no EUID, data group 0xFFF.
    ZSensorMeasurement();
    // For a new hardware measurement: its id, data group 1 (Run).
    explicit ZSensorMeasurement(const QUuid& euid);
    // A virtual column of the real one.
    ZSensorMeasurement(const QUuid& euid, const QUuid& realMeasurementId);
    ~ZSensorMeasurement() override;

    // Registers the creator of type 1000 with the data-source factory.
    static void Register();
    // The unit system new bindings take their default unit from: -1 none,
    // 0 the default units, 1 the US units. Set by the repository's owner.
    static void SetUnitSystem(int system);
    static int GetUnitSystem();
    // The time t on the sample grid of period p (p 0 leaves t as it is);
    // negative times are rounded as positive ones.
    static double SnapToPeriod(double t, double p);

    bool IsConfigurable() const;
    Zuzer::ISensor* GetSensor() const;
    bool GetSensorState() const;
    bool GetMeasurementOption() const;
    bool GetUserChangedOutputFormatMode() const { return m_userChangedOutputFormatMode; }
    bool GetUserChangedDigitsCount() const { return m_userChangedDigitsCount; }

    // ZDataSource
    int32_t GetDataSourceType() const override { return 1000; }
    int32_t GetSourceClass() const override { return 1; }
    int32_t GetSourceState() const override { return 1; }
    void SetCustomGenericTypeString(const QString& text) override;
    QString GetDisplayName(int32_t convention, int32_t flags) const override;
    QString GetDisplayLongName() const override;
    QString GetDisplayShortName() const override;
    QString GetDisplaySymbolName() const override;
    void SetChannelIDName(const QString& name) override;
    QString GetChannelIDName() const override { return m_channelIdName; }
    void SetShowChannelIDName(bool show) override;
    bool GetShowChannelIDName() const override { return m_showChannelIdName; }
    void SetShowChannelIDInSymbol(bool show) override;
    bool GetShowChannelIDInSymbol() const override { return m_showChannelIdInSymbol; }
    void ResetDisplayDefaults() override;
    bool CanSetCustomUnit() const override { return IsConfigurable(); }
    bool CanSetGenericType() const override { return IsConfigurable(); }
    bool CanSetUnit() const override { return IsConfigurable(); }
    void SetCustomUnitString(const QString& text, int32_t flag) override;
    void ChangeGenericTypeAndUnit(int32_t genericType, ZData::UnitType unit, bool alsoDefaultUnit,
                                  int32_t flag) override;
    void SetCustomGenericTypeAndUnit(int32_t genericType, const QString& unit, int32_t flag) override;
    void SetNumberFormatter(const ZNumberFormatter& formatter) override;
    bool GetDataSetsTrackRuns() const override { return true; }
    bool IsCalculated() const override { return false; }
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;
    bool IsLongName(const QString& name) const override;
    bool IsShortName(const QString& name) const override;
    bool IsSymbolName(const QString& name) const override;
    bool GetNameSource(bool& useStoredNames) const override;
    double GetPrecision() const override;

    // ZDataMeasurement
    int32_t GetMeasurementDataType() const override { return 1; }
    ZData::DataError GetValueRange(ZDataValue& minimum, ZDataValue& maximum) const override;
    int32_t GetValueType() const override;
    bool IsHardwareReady() const override;
    // A column takes part in reaching a run's stop only while its sensor sits
    // on a channel and its measurement delivers: one of a sensor that waits
    // unattached in the document, or of a measurement switched off, gets no
    // samples and would hold the run open for ever.
    bool IsTakingPart() const override;
    double GetHardwareRate() const override;
    int32_t GetDataSetValueType(const QUuid& dataSetId) const override;
    int32_t GetGroupValueType(int32_t) const override { return GetValueType(); }
    double GetResolution() const override;
    bool GetHardwareFlag(const QUuid& dataSetId) const override;
    bool IsSensorless() const override;
    int32_t BeginRecording(const QUuid& dataSetId, int32_t dataGroup, int32_t dataGroupNumber,
                           int32_t recordingState, double startTime, bool startSet, double stopValue,
                           bool collecting) override;
    void SetRecordingDataSet(const QUuid& dataSetId, int32_t recordingState) override;
    void SetRecordingState(double time, double value, int32_t recordingState, double stopValue) override;
    int32_t SetRecordingValue(int32_t index, const ZDataValue& value) override;
    void ClearRecordingState(double stopValue) override;
    void UpdateRecordingState(const QUuid& dataSetId, int32_t dataGroup, int32_t dataGroupNumber,
                              int32_t recordingState) override;
    bool GetPreviewFlag() const override;
    void SetPreviewFlag(bool flag) override;

    // ZData::ISensorMeasurement
    QString GetSensorName() const override { return m_channelIdName; }
    bool HasSensorQualifier() const override { return m_showChannelIdName; }
    void SetSensorQualifier(bool on) override { SetShowChannelIDName(on); }
    bool HasSymbolQualifier() const override { return m_showChannelIdInSymbol; }
    void SetSymbolQualifier(bool on) override { SetShowChannelIDInSymbol(on); }
    QUuid GetRealMeasurementEUID() const override { return m_realSensorMeasurementId; }
    QUuid GetSensorEUID() const override;
    bool AttachHardwareMeasurement(Zuzer::IMeasurement* measurement) override;
    void DetachHardwareMeasurement() override;
    Zuzer::IMeasurement* GetHardwareMeasurement() const override { return m_hardware; }
    void RaiseSensorMeasurementEvent() override;
    void SetSensorName(const QString& name) override { SetChannelIDName(name); }
    bool AttachHardwareOf(ZData::ISensorMeasurement& real) override;
    void CollectRunIds(QList<QUuid>& runIds) const override;
    void RegisterObject(QObject* object, bool registered) override;

private:
    ZDataSet* CreateRecordingDataSet(const QUuid& dataSetId, int32_t dataGroup, int32_t dataGroupNumber);
    // A run of the sensor holds its values as the sensor gave them (the raw
    // mark), made for the span between the smallest and the largest value
    // the bound measurement can give (its fixed range; none without a bound
    // measurement or a span).
    void MarkRecorded(ZDataSet& dataSet) const;
    // MarkRecorded for every run held; with onlyWithoutRange, for those
    // without a fixed range.
    void MarkRecordedRuns(bool onlyWithoutRange);
    bool FixedPeriod() const;
    void OnHardwarePreferredColorChanged(Zuzer::IMeasurement& sender,
                                         Zuzer::MeasurementPreferredColorChangedEventArgs& args);
    void OnHardwareDigitsCountChanged(Zuzer::IMeasurement& sender,
                                      Zuzer::MeasurementNumFmtDigitsCountChangedEventArgs& args);
    void OnStreamDestroying(Zuzer::IDataStreamProvider& stream);

    Zuzer::IMeasurement* m_hardware = nullptr;
    // The stream of the bound measurement; null once it is destroyed (an
    // unplug), whatever the measurement still answers.
    Zuzer::IDataStreamProvider* m_stream = nullptr;
    QUuid m_sensorEuid;
    QUuid m_realSensorMeasurementId;
    QString m_channelIdName;
    bool m_showChannelIdName = false;
    bool m_showChannelIdInSymbol = false;
    bool m_userChangedOutputFormatMode = false;
    bool m_userChangedDigitsCount = false;
    QList<QObject*> m_registeredObjects;
};
