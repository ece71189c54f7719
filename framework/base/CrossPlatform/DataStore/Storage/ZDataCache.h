#pragma once

#include "DataStore/Storage/ZStorageCacheBase.h"

#include <cstring>

// The numeric sample store: 12-byte value records in a mapped file, an offset
// added on reading, a cached sort order for binary searches and the count of
// accepted (not provisional) values.
class ZDataCache : public ZStorageCacheBase
{
public:
    enum class SortOrder
    {
        Uncomputed = 0,
        Unordered = 1,
        Ascending = 2,
        Descending = 3,
    };

    ZDataCache();
    explicit ZDataCache(bool keepTrailingEmpty);

    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    int GetStorageType() const override { return DataCache; }
    bool IsStrictlyIncreasing() override;
    void AcceptProvisionalValues(uint32_t& first, uint32_t& last) override;
    void DiscardProvisionalValues(uint32_t& first, uint32_t& last) override;
    IDataStorage* Clone() override;
    void Clear() override;
    uint32_t GetAcceptedCount() override { return m_acceptedCount; }

    DataError GetStringValue(uint32_t index, ZStringValue& value) override;
    DataError GetValue(uint32_t index, ZDataValue& value) override;
    DataError GetStringValues(uint32_t first, uint32_t& count, QVector<ZStringValue>& values) override;
    DataError GetValues(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) override;
    // One copy of the packed records, then the offset as GetValues adds it.
    DataError ReadValuesInto(uint32_t first, uint32_t& count, ZDataValue* destination) override;
    // Straight from the records into the two arrays when the store has no
    // offset; through ReadValuesInto otherwise.
    DataError ReadSplitInto(uint32_t first, uint32_t& count, double* values, uint32_t* flags,
                            bool& plain) override;

    uint32_t FindString(const ZStringValue&) override { return NoIndex; }
    uint32_t FindValue(const ZDataValue& key) override;
    uint32_t FindStringAnywhere(const ZStringValue&) override { return NoIndex; }
    uint32_t FindValueAnywhere(const ZDataValue& key) override { return FindValue(key); }
    uint32_t FindIndex(const ZDataValue& key, bool roundUp, bool mustExist) override;
    uint32_t FindInsertIndex(const ZDataValue& key, bool& found) override;
    uint32_t FindAscendingPosition(const ZDataValue& key, bool& found) override
    {
        return FindSortedIndex(key.ToDouble(), found);
    }

    DataError AppendStringValue(const ZStringValue& value) override;
    DataError AppendValue(const ZDataValue& value) override;
    DataError AppendStringValues(const QVector<ZStringValue>&) override
    {
        return DataError::InvalidOperation;
    }
    DataError AppendValues(const QVector<ZDataValue>& values) override;
    // The values are laid out as records: one copy, through the file when large.
    DataError AppendValueArray(const ZDataValue* values, uint32_t count) override;
    DataError AppendCountedValueArray(const ZDataValue* values, uint32_t count,
                                      uint32_t provisional) override;
    // The room is for blocks written through the file: nothing is populated.
    DataError ReserveRoomFor(uint32_t more) override;
    DataError AppendDoubles(const double* first, const double* last, uint32_t count, int stride,
                            uint32_t attributes) override;
    DataError InsertStringValue(uint32_t index, const ZStringValue& value) override;
    DataError InsertValue(uint32_t index, const ZDataValue& value) override;
    DataError InsertStringValues(uint32_t, const QVector<ZStringValue>&) override
    {
        return DataError::InvalidOperation;
    }
    DataError InsertValues(uint32_t index, const QVector<ZDataValue>& values) override;
    DataError ExtendToValue(const ZDataValue&, bool) override { return DataError::InvalidOperation; }
    DataError SetStringValue(uint32_t index, const ZStringValue& value) override;
    DataError SetValue(uint32_t index, const ZDataValue& value) override;
    DataError SetValues(uint32_t index, const QVector<ZDataValue>& values) override;
    void SetOffset(double offset) override { m_offset = offset; }
    bool HasOffset() const override { return true; }
    double GetOffset() const override { return m_offset; }
    DataError DeleteValue(uint32_t index) override;
    DataError DeleteRange(uint32_t first, uint32_t last) override;

    void ReleaseFile(bool deleteFile) override;
    ZStorageCacheBase* CreateEmpty() const override;
    void TrimTrailingEmpty() override;

    // For the data set's bulk loading of records written straight into the mapping.
    void SetCountFromRecords(uint32_t count);
    void AdoptRecords(const uchar* start, const uchar* stop);

    SortOrder GetSortOrder() const { return m_sortOrder; }
    // GetValue and GetCount without a virtual call, for a reader that knows
    // the store's kind; GetValue reads through ReadValue.
    DataError ReadValue(uint32_t index, ZDataValue& value) const
    {
        if (index >= m_count) {
            value.Clear();
            return DataError::InvalidIndex;
        }
        const uchar* record = m_begin + uint64_t(index) * ZDataValue::RecordSize;
        uint32_t flags;
        double number;
        std::memcpy(&flags, record, sizeof flags);
        std::memcpy(&number, record + sizeof flags, sizeof number);
        value = ZDataValue::FromRaw(flags, number);
        if (m_offset != 0.0)
            value += m_offset;
        return DataError::NoError;
    }
    uint32_t GetRecordCount() const { return m_count; }
    // The stored records (GetCount() of them, without the offset), for
    // copying them as they are.
    const uchar* GetRecords() const { return m_begin; }

protected:
    // A first index past the end is refused with InvalidIndex; the range is cut to the end.
    DataError ChangeExclusion(uint32_t first, uint32_t count, bool exclude,
                              QVector<AttributeRangeChange>& changes) override;
    bool HasExclusionMark(uint32_t first, uint32_t last, bool excluded) const override;

private:
    // The values of [first, first + count), a range inside the store.
    void CopyRecords(uint32_t first, uint32_t count, ZDataValue* out) const;
    void ComputeSortOrder();
    // Where the key is or would be inserted; found tells whether it is there.
    uint32_t FindSortedIndex(double key, bool& found) const;
    void RecountAccepted();
    // AppendValueArray; the provisional values are counted here when
    // provisional is null.
    DataError AppendRecordArray(const ZDataValue* values, uint32_t count, const uint32_t* provisional);
    // Writes n values as new records from at on, counting the accepted ones; the end
    // of the last.
    uchar* WriteNewRecords(uchar* at, const ZDataValue* values, uint64_t n);
    // Empty records from the end of the data up to at.
    void FillGapUpTo(uchar* at);
    // Overwrites one record, keeping the accepted count; the flags it had.
    uint32_t ReplaceRecord(uchar* record, const ZDataValue& value);

    double m_offset = 0.0;
    SortOrder m_sortOrder = SortOrder::Uncomputed;
    bool m_trimGuard = false;
    uint32_t m_acceptedCount = 0;
};
