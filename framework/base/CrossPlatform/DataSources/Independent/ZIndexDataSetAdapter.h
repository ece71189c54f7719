#pragma once

#include "DataAdapters/ZDataAdapter.h"

class ZIndexMeasurement;

namespace ZData {
class IDataSource;
class ZDataSourceDeletedEventArgs;
} // namespace ZData

// The head of an adapter chain over an index column (type 1000, rank 0, no
// upstream): it reads the row numbers 1..n of its index measurement through
// the adapter interface. Nothing can be written through it (every edit
// answers InvalidOperation). The measurement is named at construction and
// forgotten when it is deleted; without it every read answers as a chain
// without data (count 0, NoDataConnection). It relays no change notices: the
// index raises none of its own. Runs on the thread that owns the chain.
class ZIndexDataSetAdapter : public ZDataAdapter
{
public:
    static constexpr int AdapterType = 1000;

    explicit ZIndexDataSetAdapter(ZIndexMeasurement* measurement);
    ~ZIndexDataSetAdapter() override;

    ZIndexMeasurement* GetMeasurement() const { return m_measurement; }

    // ZDataAdapter
    // A second head over the same index column, unlinked.
    ZDataAdapter* Clone() const override;
    int GetAdapterType() const override { return AdapterType; }
    void GetDescriptor(ZDataAdapterDescriptor& descriptor) const override;
    void AddUpstreamAdapter(ZDataAdapter*) override {}
    // The adapter below loses its upstream link; there is none to join it to.
    void RemoveFromChain() override;

    // IDataRead: the reads of rows go to the index measurement
    // (ZForwardedDataRead); its search for a value gives the row 0-based,
    // the value truncated (one further when rounding up), NoIndex without a
    // measurement or past the end when the row must exist. The reads of
    // independent values answer as a chain with no data, as a head with no
    // upstream does.
    ZData::DataError GetIndependentAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                             QVector<ZDataValue>& values) const override;
    uint32_t FindIndependentValue(const ZDataValue& x) const override;
    ZData::DataError GetRawIndependentAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError EvaluateAt(const ZDataValue& x, ZDataValue& value) const override;

    // IDataEdit: the index is computed, nothing can be written.
    ZData::DataError SetDataAtIndex(uint32_t, const ZDataValue&, const ZStringValue&) override;
    ZData::DataError SetDataAtIndex(uint32_t, const ZDataValue&, const ZDataValue&) override;
    ZData::DataError SetDataAtValue(const ZDataValue&, const ZDataValue&) override;
    ZData::DataError AppendData(const ZDataValue&, const ZStringValue&) override;
    ZData::DataError AppendData(const ZDataValue&, const ZDataValue&) override;
    ZData::DataError AppendDataBlock(const QVector<ZDataValue>&, const QVector<ZDataValue>&) override;
    ZData::DataError InsertDataAtIndex(uint32_t, const ZDataValue&, const ZStringValue&) override;
    ZData::DataError InsertDataAtIndex(uint32_t, const ZDataValue&, const ZDataValue&) override;
    ZData::DataError InsertDataBlockAtIndex(uint32_t, const QVector<ZDataValue>&,
                                            const QVector<ZDataValue>&) override;
    ZData::DataError ReplaceStringAtIndex(uint32_t, const ZDataValue&, const ZStringValue&) override;
    ZData::DataError ReplaceDataAtIndex(uint32_t, const ZDataValue&, const ZDataValue&) override;
    ZData::DataError SetDataBlockAtIndex(uint32_t, const QVector<ZDataValue>&,
                                         const QVector<ZDataValue>&) override;
    ZData::DataError SetDependentBlockAtIndex(uint32_t, const QVector<ZDataValue>&) override;
    ZData::DataError ClearDataAtIndex(uint32_t) override;
    ZData::DataError ClearDataRangeAtIndex(uint32_t, uint32_t) override;
    ZData::DataError ClearAllData() override;
    ZData::DataError DeleteDataAtIndex(uint32_t) override;
    ZData::DataError DeleteDataRangeAtIndex(QUuid&, uint32_t, uint32_t, bool) override;
    ZData::DataError RecoverDeletedDataBlock(const QUuid&) override;
    ZData::DataError ExcludeDataRangeAtIndex(QUuid&, uint32_t, uint32_t) override;
    ZData::DataError IncludeDataRangeAtIndex(QUuid&, uint32_t, uint32_t) override;
    ZData::DataError RecoverExcludedDataBlock(const QUuid&) override;
    ZData::DataError RevertTransaction(const QUuid&) override;

    static constexpr uint32_t NoIndex = 0xFFFFFFFFu;

protected:
    // The index measurement; null once it is deleted.
    ZData::IDataRead* GetReadTarget() const override;

private:
    void OnMeasurementDeleted(ZData::IDataSource& sender, ZData::ZDataSourceDeletedEventArgs& args);
    void ForgetMeasurement();

    ZIndexMeasurement* m_measurement;
};
