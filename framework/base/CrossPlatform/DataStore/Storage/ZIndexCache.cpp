/*
 * Implements a store whose value at each index is the index itself, so values are computed on
 * reading and edits come down to moving a count. Lookups are arithmetic on the key instead of a
 * search. The methods here keep the count at or below kLargestIndex, and saving and loading carry
 * nothing but that count.
 */
#include "DataStore/Storage/ZIndexCache.h"

#include "DataStore/Values/ZDataValue.h"

#include <QDomElement>
#include <algorithm>
#include <cmath>

namespace {


const QString kOldCountAttribute = QStringLiteral("DataCacheDataSize");

// The index a value names: a whole number within the 32-bit index space.
bool WholeIndex(const ZDataValue& value, uint32_t& index)
{
    if (value.IsEmpty() || value.IsImaginary())
        return false;
    const double v = value.GetRawValue();
    // The negated test also refuses NaN, and checking the range first keeps the cast below
    // defined.
    if (!(v >= 0.0 && v <= double(IDataStorage::kLargestIndex)) || v != std::trunc(v))
        return false;
    index = static_cast<uint32_t>(v);
    return true;
}

} // namespace

ZIndexCache::DataError ZIndexCache::Grow(uint64_t n)
{
    // Added in 64 bits, so the sum cannot wrap around before it is compared.
    if (uint64_t(m_count) + n > IDataStorage::kLargestIndex)
        return DataError::StorageBufferOverflow;
    m_count += uint32_t(n);
    return DataError::NoError;
}

void ZIndexCache::ComputeValues(uint32_t first, uint32_t count, ZDataValue* out) const
{
    for (uint32_t i = 0; i < count; ++i)
        out[i] = ZDataValue(double(uint64_t(first) + i));
}

uint32_t ZIndexCache::FindValue(const ZDataValue& key)
{
    uint32_t index = 0;
    return WholeIndex(key, index) && index < m_count ? index : NoIndex;
}

// Ignores the count: with 5 values, key 7 gives 7 here but NoIndex from FindValue.
uint32_t ZIndexCache::FindValueAnywhere(const ZDataValue& key)
{
    uint32_t index = 0;
    return WholeIndex(key, index) ? index : NoIndex;
}

uint32_t ZIndexCache::FindIndex(const ZDataValue& key, bool roundUp, bool mustExist)
{
    const double v = key.IsImaginary() ? 0.0 : key.GetRawValue();
    uint32_t index = NoIndex;
    // Key 2.3 gives 2, or 3 when rounding up; -1.5 gives 0 when rounding up, else NoIndex. NaN
    // fails both tests and stays NoIndex.
    if (v < 0.0)
        index = roundUp ? 0 : NoIndex;
    else if (v <= double(IDataStorage::kLargestIndex))
        index = static_cast<uint32_t>(std::trunc(v)) + ((roundUp && v != std::trunc(v)) ? 1 : 0);
    if (mustExist && index != NoIndex && index >= m_count)
        return NoIndex;
    return index;
}

ZIndexCache::DataError ZIndexCache::AppendDoubles(const double* first, const double* last, uint32_t, int,
                                                  uint32_t)
{
    // Refusing a reversed range keeps a negative distance from becoming a huge count. The doubles
    // themselves are not read.
    if (first == nullptr || last < first)
        return DataError::InvalidValue;
    return Grow(uint64_t(last - first));
}

ZIndexCache::DataError ZIndexCache::InsertValue(uint32_t index, const ZDataValue& value)
{
    uint32_t whole = 0;
    if (!WholeIndex(value, whole))
        return DataError::InvalidValue;
    // Inserting at or past the end stretches the store to hold that index: count 3 and index 6
    // give count 7.
    if (index >= m_count) {
        if (index >= IDataStorage::kLargestIndex)
            return DataError::StorageBufferOverflow;
        m_count = index + 1;
        return DataError::NoError;
    }
    return Grow(1);
}

ZIndexCache::DataError ZIndexCache::ExtendToValue(const ZDataValue& last, bool)
{
    uint32_t whole = 0;
    if (!WholeIndex(last, whole) || whole >= IDataStorage::kLargestIndex)
        return DataError::InvalidValue;
    // Sets the count outright, so a smaller last value shortens the store.
    m_count = whole + 1;
    return DataError::NoError;
}

ZIndexCache::DataError ZIndexCache::SetValue(uint32_t index, const ZDataValue& value)
{
    uint32_t whole = 0;
    if (!WholeIndex(value, whole))
        return DataError::InvalidValue;
    if (index >= m_count)
        return DataError::InvalidIndex;
    return whole == index ? DataError::NoError : DataError::InvalidOperation;
}

ZIndexCache::DataError ZIndexCache::SetValues(uint32_t index, const QVector<ZDataValue>& values)
{
    const uint64_t end = uint64_t(index) + values.size();
    if (end > IDataStorage::kLargestIndex)
        return DataError::StorageBufferOverflow;
    // Every value is checked before the count moves, so a refusal changes nothing.
    for (int k = 0; k < values.size(); ++k) {
        uint32_t whole = 0;
        if (!WholeIndex(values[k], whole) || whole != index + uint64_t(k))
            return DataError::InvalidOperation;
    }
    // Values 3, 4, 5 at index 3 raise a count of 4 to 6; a larger count stays.
    m_count = uint32_t(std::max<uint64_t>(m_count, end));
    return DataError::NoError;
}

ZIndexCache::DataError ZIndexCache::DeleteValue(uint32_t index)
{
    if (index >= m_count)
        return DataError::InvalidIndex;
    // Whichever index is deleted, the values renumber: 5 values become 0 to 3.
    --m_count;
    return DataError::NoError;
}

ZIndexCache::DataError ZIndexCache::DeleteRange(uint32_t first, uint32_t last)
{
    if (first > last || first >= m_count)
        return DataError::InvalidIndex;
    // With 10 values, deleting 7 to 20 removes 3. The check above rules out an empty store, so the
    // subtraction cannot wrap.
    m_count -= std::min(last, m_count - 1) - first + 1;
    return DataError::NoError;
}

void ZIndexCache::Save(QDomElement& element)
{
    element.setAttribute(ZComputedStorageBase::CountAttributeName(), QString::number(m_count));
}

void ZIndexCache::Load(const QDomElement& element)
{
    const QString text = element.hasAttribute(ZComputedStorageBase::CountAttributeName()) ? element.attribute(ZComputedStorageBase::CountAttributeName())
                                                               : element.attribute(kOldCountAttribute);
    bool ok = false;
    m_count = text.toUInt(&ok);
    // Text that is missing or not a number, or a count beyond the limit, loads as an empty store.
    if (!ok || m_count > IDataStorage::kLargestIndex)
        m_count = 0;
}
