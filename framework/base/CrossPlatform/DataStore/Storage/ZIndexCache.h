/*
 * Holds nothing but a count: a value is its own position, so reads work from the index and edits
 * only move m_count. Cloning, clearing and counting use that one field, and the append calls here
 * hand the number of new rows to Grow. No provisional rows are told apart, so the accepted count
 * is the whole count.
 */
#pragma once

#include "DataStore/Storage/ZComputedStorageBase.h"

// The sample index itself as the value (0, 1, 2, ...): a count and nothing else;
// it keeps no attribute bits, so exclusion is refused.
class ZIndexCache : public ZComputedStorageBase
{
public:
    ZIndexCache() : ZComputedStorageBase(AttributeBits::None) {}
    explicit ZIndexCache(uint32_t count) : ZComputedStorageBase(AttributeBits::None), m_count(count) {}

    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    int GetStorageType() const override { return IndexCache; }
    double GetSpacing() const override { return 1.0; }
    bool IsStrictlyIncreasing() override { return true; }
    double GetEpsilon() const override { return 1.0; }
    // The spacing is always 1, so the tolerance is fixed at 1.0 and a new one is ignored.
    void SetEpsilon(double) override {}
    IDataStorage* Clone() override { return new ZIndexCache(m_count); }
    void Clear() override { m_count = 0; }
    void SetCount(uint32_t count) override { m_count = count; }
    uint32_t GetCount() const override { return m_count; }
    uint32_t GetAcceptedCount() override { return m_count; }

    uint32_t FindValue(const ZDataValue& key) override;
    uint32_t FindValueAnywhere(const ZDataValue& key) override;
    uint32_t FindIndex(const ZDataValue& key, bool roundUp, bool mustExist) override;

    // The value passed in is ignored: the new row can only hold its own index. Appending 50 to a
    // store of 3 rows asks for one more row, which reads 3.
    DataError AppendValue(const ZDataValue&) override { return Grow(1); }
    DataError AppendValues(const QVector<ZDataValue>& values) override
    {
        // The size goes to Grow in 64 bits, so it is not narrowed before Grow sees it.
        return Grow(uint64_t(values.size()));
    }
    DataError AppendDoubles(const double* first, const double* last, uint32_t count, int stride,
                            uint32_t attributes) override;
    DataError InsertValue(uint32_t index, const ZDataValue& value) override;
    DataError ExtendToValue(const ZDataValue& last, bool provisional) override;
    // Only the index itself can stand at an index.
    DataError SetValue(uint32_t index, const ZDataValue& value) override;
    DataError SetValues(uint32_t index, const QVector<ZDataValue>& values) override;
    DataError DeleteValue(uint32_t index) override;
    DataError DeleteRange(uint32_t first, uint32_t last) override;

protected:
    void ComputeValues(uint32_t first, uint32_t count, ZDataValue* out) const override;

private:
    DataError Grow(uint64_t n);

    uint32_t m_count = 0;
};
