#pragma once

#include "DataSources/Bases/ZDataAssociationContainer.h"
#include "DataSources/Bases/ZDataSourceWithInterface.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/IDataRead.h"
#include "Foundation/Process/ZDataSymbol.h"

#include <QList>
#include <QUuid>
#include <memory>
#include <vector>

class ZDataAssociation;

// The independent column "Index" (data-source type 1006): the row numbers 1,
// 2, 3 ... of the columns it stands beside. It stores nothing: it is its own
// single data set (a fixed id), computes every value from the row, and is as
// long as the longest data set it is associated with (one row when it is
// associated only with single values). The repository keeps one for every
// experiment (the primary one); data bundles make hidden ones. It writes no
// XML. Reads are computed from the associated data sets' counts, which those
// data sets take under their own locks; everything else runs on the GUI thread.
class ZIndexMeasurement : public ZDataSourceWithInterface<ZData::IDataMeasurement>,
                          public ZData::IIndependentMeasurement,
                          public ZData::IDataInfo,
                          public ZData::IDataRead,
                          public ZDataAssociationContainer
{
public:
    static constexpr int32_t SourceType = 1006;
    static constexpr int32_t NaturalIndependentGroup = 7;
    static constexpr int32_t IndexKind = 3;
    static constexpr int32_t IndexVariable = 2;
    static const QUuid DataSetId;

    explicit ZIndexMeasurement(const QUuid& euid);
    ~ZIndexMeasurement() override;

    // Registers the creator of this kind with the data-source factory.
    static void Register();

    // Associations. A token of a measurement the repository knows follows
    // that measurement's data set of the token (none for a null id); a token
    // of a single value (types 100, 101) counts once as a one-row column.
    void AddAssociation(const ZDataToken& token);
    void RemoveAssociation(const ZDataToken& token);
    void SetAssociationDataSet(const ZDataToken& token, const QUuid& dataSetId);
    void BeginAssociationUpdate() {}
    void EndAssociationUpdate() {}
    void SetInactive(bool) {}
    bool IsInactive() const { return false; }
    bool IsPrimary() const { return m_primary; }
    int GetAssociationCount() const { return int(m_associations.size()); }

    // ZDataSource
    int32_t GetDataSourceType() const override { return SourceType; }
    int32_t GetSourceClass() const override { return 3; }
    int32_t GetSourceState() const override { return 1; }
    bool IsEditable() const override { return false; }
    int32_t GetDataGroup() const override { return NaturalIndependentGroup; }
    void ResetDisplayDefaults() override {}
    bool GetDataSetsTrackRuns() const override { return false; }
    bool GetNewDataSetCopiesPriorDataSet() const override { return false; }
    bool IsCalculated() const override { return false; }
    bool CanSetGenericType() const override { return false; }
    bool CanSetUnit() const override { return false; }
    bool CanSetCustomUnit() const override { return true; }
    void Save(QDomElement&) override {}
    void Load(const QDomElement&) override {}

    // ZData::IDataSource
    bool SetHidden(bool hidden) override;
    bool IsSelectable() const override { return false; }
    double GetPrecision() const override { return 1.0; }

    // ZData::IDataMeasurement
    ZData::IDataRead* GetDataRead(const QUuid& dataSetId) override;
    ZData::IDataRead* GetLatestDataRead(int32_t dataGroup) override;
    QUuid GetLatestDataSetID(int32_t dataGroup) const override;
    QUuid GetCurrentDataSetID() const override { return DataSetId; }
    ZData::IDataEdit* GetDataEdit(const QUuid&) override { return nullptr; }
    ZData::IDataInfo* GetDataSetInfo(const QUuid& dataSetId) override;
    ZData::IDataInfo* FindDataSetInfo(int32_t dataGroup, int32_t dataGroupNumber) override;
    void GetDataSets(QList<ZData::IDataInfo*>& dataSets, int32_t flags) override;
    void GetDataSetIDs(QList<QUuid>& ids, int32_t flags) const override;
    int32_t CountDataSets(int32_t) const override { return 1; }
    // A new index adapter (owned by the caller) for the own data-set id.
    ZDataAdapter* CreateDataSetAdapter(const QUuid& dataSetId) override;
    int32_t GetMeasurementDataType() const override { return 1; }
    int32_t GetValueType() const override { return IndexVariable; }
    bool IsHardwareReady() const override { return true; }
    double GetHardwareRate() const override { return 1.0; }
    bool GetHardwareFlag(const QUuid&) const override { return true; }
    int32_t GetDataSetValueType(const QUuid&) const override { return IndexVariable; }
    int32_t GetGroupValueType(int32_t) const override { return IndexVariable; }
    double GetResolution() const override { return 0.0; }
    bool IsSensorless() const override { return false; }
    double GetRunParameterValue(const QUuid&) const override { return 0.0; }
    ZData::DataError GetValueRange(ZDataValue& minimum, ZDataValue& maximum) const override;
    void SetDataMeasNeverPreviews(bool) override {}
    void SetDataMeasExpectsFramedData(bool) override {}
    void CreateDataSet(QUuid&, const QString&, int32_t, int32_t) override {}
    bool GetPendingFlag() const override { return false; }
    void RestoreDataSetSymbols(const QMap<QUuid, ZDataSymbol>&) override {}
    void ApplyPreferredColor(quint32) override {}

    // ZData::IIndependentMeasurement: the repository's view. New columns are
    // associated by the bundles that put them beside the index, not on
    // registration; a column that goes away loses its association.
    void RegisterColumn(const ZDataToken&) override {}
    void BeginLoad() override {}
    void EndLoad() override {}
    int GetIndependentKind() const override { return IndexKind; }
    bool HasOwnerBundle() const override { return false; }
    // An index made for a bundle: hidden and not primary.
    void ResetIndependent() override;
    void DeferAssociationUpdates() override { BeginAssociationUpdate(); }
    void ResumeAssociationUpdates() override { EndAssociationUpdate(); }
    void UnregisterColumn(const ZDataToken& token) override { RemoveAssociation(token); }
    void AddColumnToken(const ZDataToken& token) override { AddAssociation(token); }
    // Only the association of the token's source and data set goes.
    void RemoveColumnToken(const ZDataToken& token) override;
    void ChangeColumnDataSet(const ZDataToken& token, const QUuid& dataSetId) override
    {
        SetAssociationDataSet(token, dataSetId);
    }
    // The index computes its rows from the counts it reads: nothing to hold.
    void SetFrozen(bool) override {}

    // ZData::IDataInfo
    QUuid GetDataSetID() const override { return DataSetId; }
    QString GetName() const override { return GetMeasurementName(); }
    void SetName(const QString&) override {}
    void SetStartTime(const QDateTime&) override {}
    QDateTime GetStartTime() const override;
    QDateTime GetStopTime() const override;
    bool IsReadOnly() const override { return true; }
    bool IsRunDataSet() const override { return false; }
    ZData::IDataRead* GetDataRead() override { return nullptr; }
    quint32 GetSymbolColor() override { return ZData::IDataSource::NoColor; }
    void SetSymbol(const ZDataSymbol& symbol) override { m_symbol = symbol; }
    ZDataSymbol* GetSymbol() override { return &m_symbol; }
    int32_t GetIndependentVariableType() const override { return IndexVariable; }
    bool HasUniformIndependentSpacing() const override { return true; }
    double GetIndependentSpacing() const override { return 1.0; }
    bool IsDependentStrictlyIncreasing() const override { return true; }
    bool HasUniformDependentSpacing() const override { return true; }
    double GetDependentSpacing() const override { return 1.0; }
    bool IsLive() const override;
    bool IsGrowing() const override { return false; }
    bool IsReplayActive() const override { return false; }
    uint32_t GetDataGroupNumber() const override { return 0; }
    uint64_t GetCollectionCounter() const override { return 0; }
    bool HasData() const override { return GetDataCount() > 0; }
    bool HasExcludedData() const override { return false; }
    bool HasExcludedDataIn(uint32_t, uint32_t) const override { return false; }
    bool HasIncludedDataIn(uint32_t, uint32_t) const override { return false; }
    int32_t GetSamplingMode() const override { return 0; }
    bool IndependentHasOffset() const override { return false; }
    bool DependentHasOffset() const override { return false; }
    double GetIndependentOffset() const override { return 0.0; }
    double GetDependentOffset() const override { return 0.0; }

    // ZData::IDataRead: the value of row i is i + 1; texts are plain integers
    // in the language's digits, one row or many alike. Reads past the end
    // answer InvalidIndex; reads by independent value answer UndefinedResult.
    ZData::IDataInfo* GetDataInfo() override { return this; }
    uint32_t GetDataCount() const override;
    uint32_t GetAcceptedDataCount() const override;
    void GetDataCounts(uint32_t& count, uint32_t& accepted) const override;
    ZData::DataError GetStringAtIndex(uint32_t index, ZStringValue& value) const override;
    ZData::DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetStringsAtIndex(uint32_t first, uint32_t& count,
                                       QVector<ZStringValue>& values) const override;
    ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const override;
    ZData::DataError GetStringAtValue(const ZDataValue&, uint32_t&, ZStringValue&) const override;
    ZData::DataError GetDataAtValue(const ZDataValue&, uint32_t&, ZDataValue&) const override;
    // The last row's value (the row count); InvalidIndex when there is no row.
    ZData::DataError GetLastString(ZStringValue& value) const override;
    ZData::DataError GetLastData(ZDataValue& value) const override;
    ZData::DataError GetLastHeldString(ZStringValue& value) const override { return GetLastString(value); }
    ZData::DataError GetLastHeldData(ZDataValue& value) const override { return GetLastData(value); }
    ZData::DataError GetIndependentAtIndex(uint32_t, ZDataValue&) const override;
    ZData::DataError GetIndependentAtIndices(uint32_t, uint32_t&, QVector<ZDataValue>&) const override;
    // The row the value truncates to (0 for an imaginary value), one further
    // when rounding up; NoIndex for a negative, NaN or too large value, and
    // past the end when the row must exist.
    uint32_t FindIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const override;
    uint32_t FindIndependentValue(const ZDataValue&) const override { return NoIndex; }
    ZData::DataError GetRawIndependentAtIndex(uint32_t, ZDataValue&) const override;

    // ZDataAssociationContainer: only a deleted source matters; its
    // association goes.
    void OnSourceDeleted(ZDataAssociation& association, ZData::IDataSource& source,
                         ZData::ZDataSourceDeletedEventArgs& args) override;

    static constexpr uint32_t NoIndex = 0xFFFFFFFFu;

private:
    uint32_t Size(bool accepted) const;
    QString RowText(uint32_t row) const;
    // Takes the association out of the list, detached; null when it is not there.
    std::unique_ptr<ZDataAssociation> TakeAssociation(ZDataAssociation* association);

    std::vector<std::unique_ptr<ZDataAssociation>> m_associations;
    ZDataSymbol m_symbol;
    QList<QUuid> m_singleValueSources;
    bool m_primary = true;
};
