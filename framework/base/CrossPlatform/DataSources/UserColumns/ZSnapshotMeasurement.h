#pragma once

#include "DataSources/Bases/ZDataMeasurementWithInterface.h"
#include "DataStore/Contracts/ISnapshotSource.h"

#include <QUuid>

// The frozen result of an analysis of another column (data-source type
// 1010): a histogram (snapshot type 1) or an FFT spectrum (type 2) taken
// from a base source. Its data sets are made whole by the analysis, rows
// numbered by an index, and do not follow runs; their data group follows
// from the snapshot type. It copies the base source's channel-name
// decoration and follows it when the source switches it. GUI thread.
class ZSnapshotMeasurement : public ZDataMeasurementWithInterface<ZData::IDataMeasurement>,
                             public ZData::ISnapshotSource
{
public:
    static constexpr int32_t SourceType = 1010;
    static constexpr int32_t HistogramSnapshot = 1;
    static constexpr int32_t FFTSnapshot = 2;
    // The natural independent type whose values are those of another source.
    static constexpr int32_t IndependentFromSource = 5;

    // For loading: the element completes it.
    ZSnapshotMeasurement();
    ZSnapshotMeasurement(const QUuid& euid, int32_t genericType, const QUuid& baseSourceId,
                         int32_t snapshotType);
    ~ZSnapshotMeasurement() override;

    // Registers the creator of this kind with the data-source factory:
    // settings {snapshot type, generic type, base source EUID, ...}.
    static void Register();
    // The data group of a snapshot type's data sets: 11, 8, or 0xFFF.
    static int32_t DataGroupOf(int32_t snapshotType);

    // ZDataSource and ZDataMeasurement
    int32_t GetDataSourceType() const override { return SourceType; }
    int32_t GetSourceClass() const override { return 1; }
    int32_t GetSourceState() const override { return 1; }
    bool IsEditable() const override { return true; }
    int32_t GetDataGroup() const override { return DataGroupOf(m_snapshotType); }
    QString GetMeasurementName() const override { return GetLongName(); }
    QString GetChannelIDName() const override { return m_channelIdName; }
    void SetShowChannelIDName(bool show) override;
    bool GetShowChannelIDName() const override { return m_showChannelIdName; }
    bool GetShowChannelIDInSymbol() const override { return m_showChannelIdInSymbol; }
    bool GetDataSetsTrackRuns() const override { return false; }
    bool CanSetCustomUnit() const override { return false; }
    bool CanSetGenericType() const override { return false; }
    bool CanSetUnit() const override { return false; }
    bool IsCalculated() const override { return false; }
    void ResetDisplayDefaults() override {}
    void SetCustomUnitString(const QString&, int32_t) override {}
    void ChangeGenericTypeAndUnit(int32_t, ZData::UnitType, bool, int32_t) override {}
    void SetCustomGenericTypeAndUnit(int32_t, const QString&, int32_t) override {}
    void SetNumberFormatter(const ZNumberFormatter& formatter) override
    {
        ZDataSource::SetNumberFormatter(formatter);
    }
    ZData::IDataEdit* GetDataEdit(const QUuid& id) override;
    int32_t GetMeasurementDataType() const override { return m_storageType; }
    int32_t GetValueType() const override { return m_independentVariableType; }
    int32_t GetDataSetValueType(const QUuid&) const override { return m_naturalIndependentType; }
    int32_t GetGroupValueType(int32_t) const override { return m_naturalIndependentType; }
    QUuid GetIndependentSourceID(const QUuid&) const override { return m_naturalIndependentSourceId; }
    void CreateDataSet(QUuid&, const QString&, int32_t, int32_t) override {}
    void BeginPreview(const QUuid&, ZData::IDataReplayControl*) override {}
    void EndPreview() override {}
    double GetPrecision() const override { return 1e-8; }
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    // The snapshot's own operations.
    // A data set of index-numbered rows; a null id receives a new one.
    void CreateSnapshotDataSet(const QString& name, QUuid& id, int32_t runNumber);
    void DeleteSnapshotDataSet(const QUuid& id, bool undoable) { DeleteDataSet(id, undoable); }
    int32_t GetSnapshotType() const { return m_snapshotType; }
    // ZData::ISnapshotSource
    int32_t GetSnapshotKind() const override { return m_snapshotType; }
    QUuid GetBaseSourceID() const { return m_baseSourceId; }
    void SetNaturalIndependentType(int32_t type);
    void SetNaturalIndependentDataSource(const QUuid& id);
    QUuid GetNaturalIndependentDataSource() const { return m_naturalIndependentSourceId; }

private:
    void SubscribeToBaseSource();
    void OnBaseSourceChanged(ZData::IDataSource& source);

    int32_t m_independentVariableType = 0;
    int32_t m_naturalIndependentType = 0;
    int32_t m_storageType = 1;
    QUuid m_naturalIndependentSourceId;
    QUuid m_baseSourceId;
    int32_t m_snapshotType = 0;
    QString m_channelIdName;
    bool m_showChannelIdName = false;
    bool m_showChannelIdInSymbol = false;
};
