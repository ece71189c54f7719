#pragma once

#include "DataSources/Bases/ZDataMeasurementWithInterface.h"

#include <QUuid>

// A general-purpose editable column (data-source type 1011) whose behaviour
// its creator fixes: data group, storage kind of its values, the source
// state and value types it reports, whether its data sets follow runs and
// whether it may hold more than one data set. The configuration is saved
// with the column and read back. GUI thread; the data sets lock their samples.
class ZConfigurableMeasurement : public ZDataMeasurementWithInterface<ZData::IDataMeasurement>
{
public:
    static constexpr int32_t SourceType = 1011;

    struct Configuration
    {
        int32_t genericType = 0;
        int32_t dataGroup = 0xFFF;
        int32_t valueStorageType = 1;
        int32_t sourceState = 0;
        int32_t independentVariableType = 0;
        int32_t dataSetValueType = 0;
        bool singleDataSet = false;
        bool dataSetsTrackRuns = false;
        int32_t reservedValue = 0;
    };

    // For loading: the element completes it.
    ZConfigurableMeasurement();
    ZConfigurableMeasurement(const QUuid& euid, const Configuration& configuration, bool persistent);
    ~ZConfigurableMeasurement() override;

    // Registers the creator of this kind with the data-source factory:
    // settings {the nine values of Configuration in order, save flag}.
    static void Register();

    const Configuration& GetConfiguration() const { return m_configuration; }

    // ZDataSource and ZDataMeasurement
    int32_t GetDataSourceType() const override { return SourceType; }
    int32_t GetSourceClass() const override { return 1; }
    int32_t GetSourceState() const override { return m_configuration.sourceState; }
    bool IsEditable() const override { return true; }
    bool IsSelectable() const override { return !m_configuration.singleDataSet; }
    QString GetMeasurementName() const override { return GetLongName(); }
    bool CanSetCustomUnit() const override { return true; }
    bool CanSetGenericType() const override { return true; }
    bool CanSetUnit() const override { return true; }
    bool IsCalculated() const override { return false; }
    bool GetDataSetsTrackRuns() const override { return m_configuration.dataSetsTrackRuns; }
    int32_t GetMeasurementDataType() const override { return m_configuration.valueStorageType; }
    int32_t GetValueType() const override { return m_configuration.independentVariableType; }
    int32_t GetDataSetValueType(const QUuid&) const override { return m_configuration.dataSetValueType; }
    int32_t GetGroupValueType(int32_t) const override { return m_configuration.dataSetValueType; }
    bool GetHardwareFlag(const QUuid&) const override { return true; }
    ZData::IDataEdit* GetDataEdit(const QUuid& id) override;
    void CreateDataSet(QUuid& id, const QString& name, int32_t runNumber,
                       int32_t independentVariableType) override;
    double GetPrecision() const override { return 1e-8; }
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    // Creating and deleting data sets; a single-data-set column refuses a
    // second one. A null id receives a new one; "%1" in a name stands for
    // the run number.
    void CreateNamedDataSet(QUuid& id, const QString& name, int32_t runNumber);
    // For a run the run parameters know, when the column is in the run group
    // and its data sets do not follow runs; id stays null otherwise.
    void CreateRunDataSet(QUuid& id, int32_t runNumber);
    void CreateDataSetWithID(QUuid& id);
    void DeleteConfiguredDataSet(const QUuid& id, bool undoable) { DeleteDataSet(id, undoable); }

private:
    bool IsFull() const;
    void CreateConfiguredDataSet(const QUuid& id, const QString& name, int32_t runNumber);

    Configuration m_configuration;
};
