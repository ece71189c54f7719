#pragma once

#include "DataSources/Bases/ZDataMeasurementWithInterface.h"
#include "DataStore/Contracts/IVideoAnalysisMeasurement.h"

#include <QUuid>

// A column of values that a video analysis measures for one tracked object
// (data-source type 1009): one data set per run, made on request with the
// storage kind and independent-variable type the column was created with,
// and written from outside through the data sets' edit interface. It names
// the tracked object and may be bound to the hardware's analysis stream by
// EUID. GUI thread; the data sets lock their samples.
class ZVideoAnalysisMeasurement : public ZDataMeasurementWithInterface<ZData::IDataMeasurement>,
                                  public ZData::IVideoAnalysisMeasurement
{
public:
    static constexpr int32_t SourceType = 1009;

    // For loading: the element completes it.
    ZVideoAnalysisMeasurement();
    ZVideoAnalysisMeasurement(const QUuid& euid, int32_t genericType, int32_t independentVariableType);
    ~ZVideoAnalysisMeasurement() override;

    // Registers the creator of this kind with the data-source factory:
    // settings {generic type, flag, independent-variable type, option, object name}.
    static void Register();

    // ZDataSource and ZDataMeasurement
    int32_t GetDataSourceType() const override { return SourceType; }
    int32_t GetSourceClass() const override { return 1; }
    int32_t GetSourceState() const override { return 1; }
    int32_t GetDataGroup() const override { return 1; }
    QString GetMeasurementName() const override { return GetLongName(); }
    QString GetChannelIDName() const override { return m_objectName; }
    void SetChannelIDName(const QString& name) override;
    bool GetShowChannelIDName() const override { return true; }
    bool CanSetGenericType() const override { return true; }
    bool CanSetUnit() const override { return true; }
    bool CanSetCustomUnit() const override { return false; }
    bool IsCalculated() const override { return false; }
    bool GetDataSetsTrackRuns() const override { return true; }
    void ResetDisplayDefaults() override {}
    void SetCustomUnitString(const QString&, int32_t) override {}
    void SetCustomGenericTypeAndUnit(int32_t, const QString&, int32_t) override {}
    void SetNumberFormatter(const ZNumberFormatter& formatter) override
    {
        ZDataSource::SetNumberFormatter(formatter);
    }
    ZData::IDataEdit* GetDataEdit(const QUuid& id) override;
    int32_t GetMeasurementDataType() const override { return m_storageType; }
    int32_t GetValueType() const override { return m_independentVariableType; }
    int32_t GetDataSetValueType(const QUuid&) const override { return m_independentVariableType; }
    int32_t GetGroupValueType(int32_t) const override { return m_independentVariableType; }
    bool GetHardwareFlag(const QUuid& id) const override;
    double GetPrecision() const override { return 1e-8; }
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    // The column's own operations.
    // A data set for a run the run parameters know, under the run's id; a
    // period of 0, or one that is no positive finite number, stores every
    // independent value, any other an evenly spaced column. id stays null
    // when nothing was made.
    void CreateRunDataSet(QUuid& id, int32_t runNumber, double samplePeriod);
    void DeleteRunDataSet(const QUuid& id, bool undoable);
    void SetAnalysisOption(int32_t option) { m_option = option; }
    int32_t GetAnalysisOption() const { return m_option; }
    void SetVideoAnalysisObjectName(const QString& name) { SetChannelIDName(name); }
    // The EUID of the hardware stream the column is bound to (null for none).
    void SetVideoAnalysisSensorEUID(const QUuid& euid) { m_sensorEuid = euid; }
    QUuid GetVideoAnalysisSensorEUID() const { return m_sensorEuid; }

    // ZData::IVideoAnalysisMeasurement
    QUuid GetVideoSourceEUID() const override { return m_sensorEuid; }

private:
    int32_t m_independentVariableType = 0;
    int32_t m_storageType = 1;
    QUuid m_sensorEuid;
    int32_t m_option = 0;
    QString m_objectName;
};
