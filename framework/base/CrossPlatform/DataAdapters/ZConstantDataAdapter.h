#pragma once

#include "DataAdapters/ZDataAdapter.h"

namespace ZData {
class IDataSource;
class ISingleValueDataSource;
class ZDataSourceDeletedEventArgs;
class ZSingleValueChangedEventArgs;
} // namespace ZData

// The head of the chain over a single-value source (an experimental constant
// or an immediate calculation), type 1001, rank 0: the source's one value as a
// column of one point, independent value 0.0 at index 0. A change of the value
// is announced as a modification of row 0. Nothing is placed above it (no rank
// is below 0). The source is not owned; once it is deleted the adapter
// forgets it and every read answers NoDataConnection. GUI thread.
class ZConstantDataAdapter : public ZDataAdapter
{
public:
    static constexpr int AdapterType = 1001;

    explicit ZConstantDataAdapter(ZData::ISingleValueDataSource* source);
    ~ZConstantDataAdapter() override;

    ZData::ISingleValueDataSource* GetSource() const { return m_source; }

    // ZDataAdapter
    ZDataAdapter* Clone() const override { return nullptr; }
    int GetAdapterType() const override { return AdapterType; }
    void GetDescriptor(ZDataAdapterDescriptor& descriptor) const override;

    // IDataRead: one point.
    ZData::IDataInfo* GetDataInfo() override { return nullptr; }
    uint32_t GetDataCount() const override { return 1; }
    ZData::DataError GetStringAtIndex(uint32_t index, ZStringValue& value) const override;
    ZData::DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const override;
    ZData::DataError GetStringAtValue(const ZDataValue& x, uint32_t& index,
                                      ZStringValue& value) const override;
    ZData::DataError GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const override;
    ZData::DataError GetLastString(ZStringValue& value) const override;
    ZData::DataError GetLastData(ZDataValue& value) const override;
    ZData::DataError GetIndependentAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                             QVector<ZDataValue>& values) const override;
    // No search over one constant point: no index.
    uint32_t FindIndependentIndex(const ZDataValue&, bool, bool) const override { return 0xFFFFFFFFu; }
    uint32_t FindIndependentValue(const ZDataValue&) const override { return 0xFFFFFFFFu; }

    // IDataEdit: only row 0's value can be set, and only on an editable source.
    ZData::DataError SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                    const ZStringValue& dependent) override;
    ZData::DataError SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                    const ZDataValue& dependent) override;
    ZData::DataError InsertDataAtIndex(uint32_t, const ZDataValue&, const ZStringValue&) override
    {
        return ZData::DataError::InvalidOperation;
    }
    ZData::DataError InsertDataAtIndex(uint32_t, const ZDataValue&, const ZDataValue&) override
    {
        return ZData::DataError::InvalidOperation;
    }
    ZData::DataError InsertDataBlockAtIndex(uint32_t, const QVector<ZDataValue>&,
                                            const QVector<ZDataValue>&) override
    {
        return ZData::DataError::InvalidOperation;
    }
    ZData::DataError ExcludeDataRangeAtIndex(QUuid&, uint32_t, uint32_t) override
    {
        return ZData::DataError::InvalidOperation;
    }
    ZData::DataError IncludeDataRangeAtIndex(QUuid&, uint32_t, uint32_t) override
    {
        return ZData::DataError::InvalidOperation;
    }
    ZData::DataError RecoverExcludedDataBlock(const QUuid&) override
    {
        return ZData::DataError::InvalidOperation;
    }
    ZData::DataError RevertTransaction(const QUuid&) override { return ZData::DataError::InvalidOperation; }

private:
    // The source's value; false once the source is gone.
    bool ReadValue(ZDataValue& value) const;
    void Forget();
    void OnValueChanged(ZData::IDataSource& sender, ZData::ZSingleValueChangedEventArgs& args);
    void OnSourceDeleted(ZData::IDataSource& sender, ZData::ZDataSourceDeletedEventArgs& args);

    ZData::ISingleValueDataSource* m_source;
    ZData::IDataSource* m_dataSource = nullptr;
};
