/*
 * Keeps fixed-size records in a mapped file, where a record is either a value of its own or a
 * pointer into a source column, and resolves the pointers when records are read. Appends write at
 * m_end and deletes close the gap, so m_begin, m_end and m_count from the base class must agree
 * after each change. Reads copy records out of the mapping and ask m_source for the referenced
 * samples. The searches look at the stored records alone.
 */
#include "DataStore/Storage/ZReferenceCache.h"

#include "DataStore/DataSet/IDataRead.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Numerics/NumericUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

ZDataValue RecordAt(const uchar* begin, uint64_t index)
{
    return ZDataValue::ReadRecord(begin + index * ZDataValue::RecordSize);
}

bool IsReference(const ZDataValue& value)
{
    return value.HasAttributes(ZDataValue::ReferenceBit);
}

// The source index a reference record holds; an imaginary record counts as 0 and
// a double outside the index space refers to nothing.
uint32_t SourceIndex(const ZDataValue& value)
{
    if (value.IsImaginary())
        return 0;
    const double d = value.GetRawValue();
    // Written so that NaN fails the test too. 7.9 gives 7, while -1 and 4294967295, which is kNone
    // itself, give kNone.
    if (!(d >= 0.0 && d < 4294967295.0))
        return kNone;
    return static_cast<uint32_t>(std::trunc(d));
}

} // namespace

ZReferenceCache::ZReferenceCache(ZData::IDataRead* source)
    : ZStorageCacheBase(false, ZDataValue::RecordSize), m_source(source)
{
}

uint32_t ZReferenceCache::GetAcceptedCount()
{
    uint32_t accepted = 0;
    for (uint32_t i = 0; i < m_count; ++i)
        if (!RecordAt(m_begin, i).HasAttributes(ZDataValue::ProvisionalBit))
            ++accepted;
    return accepted;
}

ZReferenceCache::DataError ZReferenceCache::GetValue(uint32_t index, ZDataValue& value)
{
    // Cleared first, so the error returns below do not leave the caller's old value in place.
    value.Clear();
    if (index >= m_count)
        return DataError::InvalidIndex;
    const ZDataValue record = RecordAt(m_begin, index);
    if (!IsReference(record)) {
        value = record;
        return DataError::NoError;
    }
    if (m_source == nullptr)
        return DataError::UnitializedStorage;
    const uint32_t source = SourceIndex(record);
    if (source == kNone)
        return DataError::InvalidIndex;
    return m_source->GetDataAtIndex(source, value);
}

// Resolves a block with at most one read of the source: the first pass copies the records and
// finds the lowest and highest source index, then the span between them is fetched. References to
// 7, 9 and 10 fetch 4 values from index 7, and the one to 9 takes scratch[2].
ZReferenceCache::DataError ZReferenceCache::GetValues(uint32_t first, uint32_t& count,
                                                      QVector<ZDataValue>& values)
{
    if (first >= m_count) {
        count = 0;
        values.clear();
        return DataError::InvalidIndex;
    }
    count = std::min(count, m_count - first);
    values.resize(int(count));
    uint32_t low = kNone, high = 0;
    bool anyReference = false;
    for (uint32_t i = 0; i < count; ++i) {
        values[int(i)] = RecordAt(m_begin, uint64_t(first) + i);
        if (IsReference(values[int(i)])) {
            const uint32_t source = SourceIndex(values[int(i)]);
            anyReference = true;
            if (source != kNone) {
                low = std::min(low, source);
                high = std::max(high, source);
            }
        }
    }
    if (!anyReference)
        return DataError::NoError;
    if (m_source == nullptr)
        return DataError::UnitializedStorage;
    QVector<ZDataValue> scratch;
    // Still kNone and 0 when no reference had a usable index; the source is then not asked and
    // those references stay unresolved.
    if (low <= high) {
        uint32_t wanted = high - low + 1;
        const DataError error = m_source->GetDataAtIndices(low, wanted, scratch);
        if (error != DataError::NoError)
            return error;
        scratch.resize(int(std::min<uint32_t>(wanted, uint32_t(scratch.size()))));
    }
    // References the source delivered take its values; the others are left unresolved.
    std::vector<bool> resolved(count, true);
    for (uint32_t i = 0; i < count; ++i) {
        if (!IsReference(values[int(i)]))
            continue;
        const uint32_t source = SourceIndex(values[int(i)]);
        if (source != kNone && source - low < uint32_t(scratch.size()))
            values[int(i)] = scratch[int(source - low)];
        else
            resolved[i] = false;
    }
    // Unresolved references at the end are dropped; before that they read as empty.
    uint32_t kept = count;
    // With 5 records and positions 2 and 4 unresolved, kept becomes 4 and position 2 is cleared.
    // The count can come out as 0 with NoError.
    while (kept > 0 && !resolved[kept - 1])
        --kept;
    for (uint32_t i = 0; i < kept; ++i)
        if (!resolved[i])
            values[int(i)].Clear();
    values.resize(int(kept));
    count = kept;
    return DataError::NoError;
}

ZReferenceCache::DataError ZReferenceCache::AppendValue(const ZDataValue& value)
{
    // EnsureCapacity takes the index of the record to write. It may map the file anew, so m_end is
    // read after it.
    if (!EnsureCapacity(m_count))
        return DataError::FileSystemError;
    value.WriteRecord(m_end);
    m_end += ZDataValue::RecordSize;
    m_count = CountFromEnd();
    return DataError::NoError;
}

ZReferenceCache::DataError ZReferenceCache::AppendValues(const QVector<ZDataValue>& values)
{
    if (values.isEmpty())
        return DataError::NoError;
    // 10 records and 5 new ones give 14. The sum is 64-bit and tested before it is narrowed.
    const uint64_t lastIndex = uint64_t(m_count) + values.size() - 1;
    // A value is laid out as its record: the block goes in as one copy.
    const uint64_t bytes = uint64_t(values.size()) * ZDataValue::RecordSize;
    if (lastIndex >= kNone || !EnsureCapacity(uint32_t(lastIndex), GoesThroughFile(bytes)))
        return DataError::FileSystemError;
    CopyIntoMapping(m_end, values.constData(), bytes);
    m_end += bytes;
    m_count = uint32_t(lastIndex + 1);
    return DataError::NoError;
}

ZReferenceCache::DataError ZReferenceCache::DeleteRange(uint32_t first, uint32_t last)
{
    if (first > last || first >= m_count)
        return DataError::InvalidIndex;
    last = std::min(last, m_count - 1);
    // Deleting 2 to 4 of 10 records moves the 5 records from index 5 down to index 2. The ranges
    // may overlap, hence memmove. The count is lowered before EndOfData computes m_end from it.
    std::memmove(m_begin + uint64_t(first) * ZDataValue::RecordSize, m_begin + (uint64_t(last) + 1) * ZDataValue::RecordSize,
                 (m_count - uint64_t(last) - 1) * ZDataValue::RecordSize);
    m_count -= last - first + 1;
    m_end = EndOfData();
    return DataError::NoError;
}

// The first reference met decides the answer, even when its own index is unusable. An index past
// the end finds nothing forward, but backward it starts at the last record.
uint32_t ZReferenceCache::FindReferencedIndex(uint32_t index, bool forward) const
{
    if (m_count == 0)
        return kNone;
    if (forward) {
        for (uint64_t i = index; i < m_count; ++i) {
            const ZDataValue record = RecordAt(m_begin, i);
            if (IsReference(record))
                return SourceIndex(record);
        }
        return kNone;
    }
    for (int64_t i = std::min(index, m_count - 1); i >= 0; --i) {
        const ZDataValue record = RecordAt(m_begin, uint64_t(i));
        if (IsReference(record))
            return SourceIndex(record);
    }
    return kNone;
}

// Compares the stored double itself, using the store's epsilon, not the truncated index that
// GetValue reads with.
uint32_t ZReferenceCache::FindReference(double sourceIndex) const
{
    for (int64_t i = int64_t(m_count) - 1; i >= 0; --i) {
        const ZDataValue record = RecordAt(m_begin, uint64_t(i));
        if (IsReference(record) && CompareDoubles(record.ToDouble(), sourceIndex, GetEpsilon()) == 0)
            return uint32_t(i);
    }
    return kNone;
}
