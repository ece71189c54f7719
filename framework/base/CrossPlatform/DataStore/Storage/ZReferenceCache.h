#pragma once

#include "DataStore/Storage/ZStorageCacheBase.h"

namespace ZData {
class IDataRead;
}

// The write cache of a data input: value records of its own mixed with records
// that stand for a sample of the source column (reference bit set, the double the
// source index), read through the source. Never saved, never cloned; it keeps
// no excluded bits, so exclusion is refused.
class ZReferenceCache : public ZStorageCacheBase
{
public:
    // The source is not owned and may be null.
    explicit ZReferenceCache(ZData::IDataRead* source);

    void Save(QDomElement&) override {}
    void Load(const QDomElement&) override {}

    int GetStorageType() const override { return ReferenceCache; }
    void AcceptProvisionalValues(uint32_t&, uint32_t&) override {}
    void DiscardProvisionalValues(uint32_t&, uint32_t&) override {}
    IDataStorage* Clone() override { return nullptr; }
    // Records without the provisional bit.
    uint32_t GetAcceptedCount() override;

    DataError GetStringValue(uint32_t, ZStringValue&) override { return DataError::InvalidOperation; }
    DataError GetValue(uint32_t index, ZDataValue& value) override;
    DataError GetStringValues(uint32_t, uint32_t&, QVector<ZStringValue>&) override
    {
        return DataError::InvalidOperation;
    }
    // Records as stored, references replaced by the source's values; trailing
    // references the source cannot deliver are dropped and count shrinks.
    DataError GetValues(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) override;

    uint32_t FindString(const ZStringValue&) override { return NoIndex; }
    uint32_t FindValue(const ZDataValue&) override { return NoIndex; }
    uint32_t FindStringAnywhere(const ZStringValue&) override { return NoIndex; }
    uint32_t FindValueAnywhere(const ZDataValue&) override { return NoIndex; }
    uint32_t FindIndex(const ZDataValue&, bool, bool) override { return NoIndex; }
    uint32_t FindInsertIndex(const ZDataValue&, bool& found) override
    {
        found = false;
        return NoIndex;
    }

    DataError AppendStringValue(const ZStringValue&) override { return DataError::InvalidOperation; }
    DataError AppendValue(const ZDataValue& value) override;
    DataError AppendStringValues(const QVector<ZStringValue>&) override
    {
        return DataError::InvalidOperation;
    }
    DataError AppendValues(const QVector<ZDataValue>& values) override;
    DataError AppendDoubles(const double*, const double*, uint32_t, int, uint32_t) override
    {
        return DataError::InvalidOperation;
    }
    DataError InsertStringValue(uint32_t, const ZStringValue&) override
    {
        return DataError::InvalidOperation;
    }
    DataError InsertValue(uint32_t, const ZDataValue&) override { return DataError::InvalidOperation; }
    DataError InsertStringValues(uint32_t, const QVector<ZStringValue>&) override
    {
        return DataError::InvalidOperation;
    }
    DataError InsertValues(uint32_t, const QVector<ZDataValue>&) override
    {
        return DataError::InvalidOperation;
    }
    DataError ExtendToValue(const ZDataValue&, bool) override { return DataError::InvalidOperation; }
    DataError SetStringValue(uint32_t, const ZStringValue&) override { return DataError::InvalidOperation; }
    DataError SetValue(uint32_t, const ZDataValue&) override { return DataError::InvalidOperation; }
    DataError SetValues(uint32_t, const QVector<ZDataValue>&) override { return DataError::InvalidOperation; }
    void SetOffset(double) override {}
    bool HasOffset() const override { return false; }
    DataError DeleteValue(uint32_t) override { return DataError::InvalidOperation; }
    DataError DeleteRange(uint32_t first, uint32_t last) override;

    ZStorageCacheBase* CreateEmpty() const override { return new ZReferenceCache(m_source); }
    void TrimTrailingEmpty() override {}

    // The source index of the nearest reference record at or after index (forward)
    // or at or before it (backward); NoIndex when there is none.
    uint32_t FindReferencedIndex(uint32_t index, bool forward) const;
    // The position of the last reference record to the given source index.
    uint32_t FindReference(double sourceIndex) const;

private:
    ZData::IDataRead* m_source;
};
