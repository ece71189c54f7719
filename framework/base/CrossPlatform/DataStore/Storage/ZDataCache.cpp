/*
 * Keeps samples as 12-byte records, a flags word followed by a double, in one contiguous buffer
 * from m_begin to m_end. Appends and inserts first get room from EnsureCapacity, then write the
 * records and bring m_count, m_end and m_acceptedCount, the number of records without the
 * provisional bit, into line. Changes to the values also reset the sort order, which the next
 * index search works out again. The offset stays apart from the records: CopyRecords and the key
 * searches add it. Unless trailing empty values are to be kept, deletions end by trimming them
 * from the tail.
 */
#include "DataStore/Storage/ZDataCache.h"

#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZStringValue.h"
#include "Foundation/Numerics/NumericUtilities.h"
#include "Foundation/Numerics/RecordLanes.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDomElement>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t kProvisional = ZDataValue::ProvisionalBit;

const QString kOffsetAttribute = QStringLiteral("DataOffsetValue");

// Records are read and written with memcpy: a 12-byte record leaves its double unaligned.
inline uint32_t FlagsAt(const uchar* record)
{
    uint32_t flags;
    std::memcpy(&flags, record, sizeof flags);
    return flags;
}

inline double DoubleAt(const uchar* record)
{
    double value;
    std::memcpy(&value, record + sizeof(uint32_t), sizeof value);
    return value;
}

// Writes the whole record: the flags in bytes 0 to 3 and the double in bytes 4 to 11. The address
// must have room for all 12 bytes.
inline void Put(uchar* record, uint32_t flags, double value)
{
    std::memcpy(record, &flags, sizeof flags);
    std::memcpy(record + sizeof(uint32_t), &value, sizeof value);
}

// Changes the flags word alone, so the stored double survives a change of attribute bits.
inline void PutFlags(uchar* record, uint32_t flags)
{
    std::memcpy(record, &flags, sizeof flags);
}

inline bool IsEmptyRecord(uint32_t flags)
{
    return (flags & ZDataValue::StateMask) == ZDataValue::Empty;
}

// Whether a read adds the store's offset to the record's value, as
// ZDataValue::operator+= does: for every state but empty and imaginary.
inline bool TakesOffset(uint32_t flags)
{
    static_assert(ZDataValue::Real == 1 && ZDataValue::String == 2 && ZDataValue::Imaginary == 3,
                  "the states between empty and imaginary take the offset");
    // One unsigned comparison tests for states 1 and 2. They become 0 and 1, imaginary becomes 2
    // and fails, and state 0 wraps round to 0xFFFFFFFF and fails too.
    return (flags & ZDataValue::StateMask) - 1u < 2u;
}

// The double a comparison sees: NaN for an imaginary record.
inline double Comparable(const uchar* record)
{
    return (FlagsAt(record) & ZDataValue::StateMask) == ZDataValue::Imaginary
               ? std::numeric_limits<double>::quiet_NaN()
               : DoubleAt(record);
}

} // namespace

ZDataCache::ZDataCache() : ZStorageCacheBase(false, ZDataValue::RecordSize) {}

ZDataCache::ZDataCache(bool keepTrailingEmpty) : ZStorageCacheBase(keepTrailingEmpty, ZDataValue::RecordSize) {}

void ZDataCache::Save(QDomElement& element)
{
    ZStorageCacheBase::Save(element);
    WriteDoubleAttribute(element, kOffsetAttribute, m_offset);
}

void ZDataCache::Load(const QDomElement& element)
{
    ZStorageCacheBase::Load(element);
    ReadDoubleAttribute(element, kOffsetAttribute, m_offset);
    // The sort order and the accepted count are not written by Save, so both are derived again
    // from the records just loaded.
    m_sortOrder = SortOrder::Uncomputed;
    RecountAccepted();
}

// Counts the records that carry the provisional bit and subtracts them from the total. It relies
// on m_begin and m_count being up to date, so callers that change the records in bulk call it
// last.
void ZDataCache::RecountAccepted()
{
    m_acceptedCount = m_begin == nullptr
                          ? 0
                          : m_count - uint32_t(RecordLanes::CountFlagged(m_begin, m_count, kProvisional));
}

// Writes n records from the given address and returns the address after the last one. It updates
// only the accepted count: the caller must have secured the room and must set m_count and m_end
// itself.
uchar* ZDataCache::WriteNewRecords(uchar* at, const ZDataValue* values, uint64_t n)
{
    for (uint64_t i = 0; i < n; ++i, at += ZDataValue::RecordSize) {
        Put(at, values[i].GetFlags(), values[i].GetRawValue());
        if (!(values[i].GetFlags() & kProvisional))
            ++m_acceptedCount;
    }
    return at;
}

void ZDataCache::FillGapUpTo(uchar* at)
{
    // Empty values fill the gap after the last record; each counts as accepted.
    for (uchar* gap = m_end; gap < at; gap += ZDataValue::RecordSize) {
        Put(gap, ZDataValue::Empty, 0.0);
        ++m_acceptedCount;
    }
}

// Overwrites one existing record and adjusts the accepted count only if the provisional bit
// changes. The old flags are returned because the setters need them to decide whether the tail has
// to be trimmed.
uint32_t ZDataCache::ReplaceRecord(uchar* record, const ZDataValue& value)
{
    const uint32_t oldFlags = FlagsAt(record);
    Put(record, value.GetFlags(), value.GetRawValue());
    const bool wasProvisional = oldFlags & kProvisional;
    const bool isProvisional = value.GetFlags() & kProvisional;
    if (!wasProvisional && isProvisional)
        --m_acceptedCount;
    else if (wasProvisional && !isProvisional)
        ++m_acceptedCount;
    return oldFlags;
}

void ZDataCache::Clear()
{
    ZStorageCacheBase::Clear();
    // The sort order and the accepted count describe records that the base class has just dropped,
    // so they are reset with them.
    m_sortOrder = SortOrder::Uncomputed;
    m_acceptedCount = 0;
}

void ZDataCache::ReleaseFile(bool deleteFile)
{
    ZStorageCacheBase::ReleaseFile(deleteFile);
    m_sortOrder = SortOrder::Uncomputed;
    m_acceptedCount = 0;
}

IDataStorage* ZDataCache::Clone()
{
    auto* clone = static_cast<ZDataCache*>(ZStorageCacheBase::Clone());
    // The accepted count is taken from the clone's own records. A null result from the base class
    // is passed on as it is.
    if (clone != nullptr)
        clone->RecountAccepted();
    return clone;
}

ZStorageCacheBase* ZDataCache::CreateEmpty() const
{
    // The new cache gets the same setting for trailing empty values, so it trims its tail by the
    // same rule as this one.
    return new ZDataCache(IsKeepTrailingEmpty());
}

// Compares each record with the one before it and stops at the first pair that does not rise by
// more than the epsilon. A known descending or unordered state answers at once, whereas a known
// ascending state is checked again.
bool ZDataCache::IsStrictlyIncreasing()
{
    if (m_sortOrder == SortOrder::Descending || m_sortOrder == SortOrder::Unordered)
        return false;
    // Reset before the scan, because a failed scan does not tell descending from unordered.
    // ComputeSortOrder settles that when a search needs it.
    m_sortOrder = SortOrder::Uncomputed;
    if (m_count == 0)
        return true;
    double previous = Comparable(m_begin);
    for (uint32_t i = 1; i < m_count; ++i) {
        const double value = Comparable(m_begin + uint64_t(i) * ZDataValue::RecordSize);
        if (CompareDoubles(previous, value, GetEpsilon()) != -1)
            return false;
        previous = value;
    }
    m_sortOrder = SortOrder::Ascending;
    return true;
}

// Settles the order in one pass. The first pair picks a direction and a later pair against it
// makes the store unordered: 1, 2, 3 is ascending, while 1, 3, 2 turns unordered at the last pair.
// Only an empty store stays uncomputed, and FindInsertIndex relies on that.
void ZDataCache::ComputeSortOrder()
{
    if (m_count == 0) {
        m_sortOrder = SortOrder::Uncomputed;
        return;
    }
    // A single record has no pair to compare and counts as ascending, so the searches work on it.
    if (m_count == 1) {
        m_sortOrder = SortOrder::Ascending;
        return;
    }
    if (IsEmptyRecord(FlagsAt(m_begin))) {
        m_sortOrder = SortOrder::Unordered;
        return;
    }
    SortOrder order = SortOrder::Uncomputed;
    double previous = Comparable(m_begin);
    for (uint32_t i = 1; i < m_count && order != SortOrder::Unordered; ++i) {
        const uchar* record = m_begin + uint64_t(i) * ZDataValue::RecordSize;
        if (IsEmptyRecord(FlagsAt(record))) {
            order = SortOrder::Unordered;
            break;
        }
        const double value = Comparable(record);
        const int c = CompareDoubles(previous, value, GetEpsilon());
        // Neighbours that compare equal make the store unordered, so ascending means strictly
        // ascending and the binary search has no runs of equal values to deal with.
        if (c == 0)
            order = SortOrder::Unordered;
        else if (c < 0)
            order = order == SortOrder::Descending ? SortOrder::Unordered : SortOrder::Ascending;
        else
            order = order == SortOrder::Ascending ? SortOrder::Unordered : SortOrder::Descending;
        previous = value;
    }
    m_sortOrder = order;
}

// Binary search that needs ascending records. Without a match it returns the place where the key
// would go, which is m_count for a key above all values. With 10, 20, 30 and key 25, the middle
// record 20 moves low to 2, then 30 moves high to 1, and the result is 2.
uint32_t ZDataCache::FindSortedIndex(double key, bool& found) const
{
    found = false;
    if (m_count == 0)
        return 0;
    const double epsilon = GetEpsilon();
    const double offset = m_offset;
    // Signed 64-bit bounds, because high becomes -1 when the key lies below the first record.
    int64_t low = 0;
    int64_t high = int64_t(m_count) - 1;
    while (low <= high) {
        const int64_t middle = low + (high - low) / 2;
        // The records the next step reads, whichever way this one goes, are
        // fetched while this one compares.
        __builtin_prefetch(m_begin + uint64_t(low + (middle - 1 - low) / 2) * ZDataValue::RecordSize);
        __builtin_prefetch(m_begin + uint64_t(middle + 1 + (high - middle - 1) / 2) * ZDataValue::RecordSize);
        const double value = Comparable(m_begin + uint64_t(middle) * ZDataValue::RecordSize) + offset;
        // CompareDoubles(value, key, epsilon), inline.
        if (value == key || std::fabs(key - value) < epsilon) {
            found = true;
            return static_cast<uint32_t>(middle);
        }
        if (value < key)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return static_cast<uint32_t>(low);
}

// Finds the key's record, or the neighbour on the side that roundUp picks. With 10, 20, 30 and key
// 25, rounding up gives 2 and rounding down gives 1. A store that is not ascending gives NoIndex.
uint32_t ZDataCache::FindIndex(const ZDataValue& key, bool roundUp, bool mustExist)
{
    if (m_sortOrder == SortOrder::Uncomputed)
        ComputeSortOrder();
    if (m_count == 0 || m_sortOrder != SortOrder::Ascending)
        return NoIndex;
    bool found = false;
    uint32_t index = FindSortedIndex(key.ToDouble(), found);
    // The search returned the first record above the key, so the one below is a step back. A key
    // under the first record has none below it.
    if (!found && !roundUp)
        index = index == 0 ? NoIndex : index - 1;
    // Rounding up from a key above the last value yields m_count, a place where a value could be
    // added but none exists. mustExist turns that into NoIndex.
    if (mustExist && index != NoIndex && index >= m_count)
        return NoIndex;
    return index;
}

uint32_t ZDataCache::FindInsertIndex(const ZDataValue& key, bool& found)
{
    if (m_sortOrder == SortOrder::Uncomputed)
        ComputeSortOrder();
    if (m_sortOrder == SortOrder::Ascending)
        return FindSortedIndex(key.ToDouble(), found);
    // Still uncomputed after ComputeSortOrder means that the store is empty, so the first value
    // goes to index 0. Descending and unordered stores have no place to offer and fall through to
    // NoIndex.
    if (m_sortOrder == SortOrder::Uncomputed) {
        found = false;
        return 0;
    }
    return NoIndex;
}

// Scans from the front and so works in any sort order, at a cost that grows with the count. The
// offset is added to the stored value, so the key is compared with what a read delivers, and the
// lowest matching index wins.
uint32_t ZDataCache::FindValue(const ZDataValue& key)
{
    const double k = key.ToDouble();
    const double epsilon = GetEpsilon();
    for (uint32_t i = 0; i < m_count; ++i)
        if (CompareDoubles(Comparable(m_begin + uint64_t(i) * ZDataValue::RecordSize) + m_offset, k, epsilon) == 0)
            return i;
    return NoIndex;
}

// Clears the provisional bit wherever it is set. The range returned runs from the first to the
// last changed record and may span accepted ones: bits at 3 and 7 give 3 to 7. Both ends are
// NoIndex if nothing was provisional.
void ZDataCache::AcceptProvisionalValues(uint32_t& first, uint32_t& last)
{
    m_sortOrder = SortOrder::Uncomputed;
    first = last = NoIndex;
    for (uint32_t i = 0; i < m_count; ++i) {
        uchar* record = m_begin + uint64_t(i) * ZDataValue::RecordSize;
        const uint32_t flags = FlagsAt(record);
        if (flags & kProvisional) {
            if (first == NoIndex)
                first = i;
            last = i;
            PutFlags(record, flags & ~kProvisional);
        }
    }
    m_acceptedCount = m_count;
}

// Removes the first unbroken run of provisional records and closes the gap. With 6 records and the
// bit on 2 and 3, records 4 and 5 move down to 2 and the count becomes 4. The range returned uses
// the indices from before the removal.
void ZDataCache::DiscardProvisionalValues(uint32_t& first, uint32_t& last)
{
    first = last = NoIndex;
    m_sortOrder = SortOrder::Uncomputed;
    uint32_t i = 0;
    while (i < m_count && !(FlagsAt(m_begin + uint64_t(i) * ZDataValue::RecordSize) & kProvisional))
        ++i;
    if (i == m_count)
        return;
    first = i;
    while (i < m_count && (FlagsAt(m_begin + uint64_t(i) * ZDataValue::RecordSize) & kProvisional))
        ++i;
    last = i - 1;
    const uint64_t removed = uint64_t(last) - first + 1;
    std::memmove(m_begin + uint64_t(first) * ZDataValue::RecordSize, m_begin + uint64_t(i) * ZDataValue::RecordSize,
                 uint64_t(m_count - i) * ZDataValue::RecordSize);
    // The accepted count needs no change here, since the removed records were all provisional and
    // never part of it. Trimming afterwards adjusts it through DeleteValue.
    m_count = static_cast<uint32_t>(m_count - removed);
    m_end = EndOfData();
    TrimTrailingEmpty();
}

ZDataCache::DataError ZDataCache::GetValue(uint32_t index, ZDataValue& value)
{
    return ReadValue(index, value);
}

ZDataCache::DataError ZDataCache::GetStringValue(uint32_t index, ZStringValue& value)
{
    return GetValueAsString(index, value);
}

// Copies count records to out and adds the offset on the way. It checks no bounds: the callers
// clip the range first, and out must have room for count values.
void ZDataCache::CopyRecords(uint32_t first, uint32_t count, ZDataValue* out) const
{
    if (count == 0)
        return;
    const uchar* in = m_begin + uint64_t(first) * ZDataValue::RecordSize;
    // A value is laid out exactly like its record: one copy moves the block.
    if (m_offset == 0.0) {
        std::memcpy(static_cast<void*>(out), in, uint64_t(count) * ZDataValue::RecordSize);
        return;
    }
    // Each record read once, the offset added as ZDataValue::operator+= adds
    // it: to every value but the empty and imaginary ones. Four records at a
    // time while all four take it, as nearly all do.
    auto* to = reinterpret_cast<uchar*>(out);
    const double offset = m_offset;
    // Handles a single record, for mixed groups of four and for the one to three records left at
    // the end.
    auto copyOne = [offset](const uchar* record, uchar* destination) {
        const uint32_t flags = FlagsAt(record);
        const double value = DoubleAt(record);
        Put(destination, flags, TakesOffset(flags) ? value + offset : value);
    };
    uint32_t i = 0;
    for (; count - i >= 4; i += 4, in += 4 * ZDataValue::RecordSize, to += 4 * ZDataValue::RecordSize) {
        const uint32_t flags[4] = {FlagsAt(in), FlagsAt(in + ZDataValue::RecordSize), FlagsAt(in + 2 * ZDataValue::RecordSize),
                                   FlagsAt(in + 3 * ZDataValue::RecordSize)};
        // The single & evaluates all four tests and leaves one branch per group instead of four.
        if (TakesOffset(flags[0]) & TakesOffset(flags[1]) & TakesOffset(flags[2]) & TakesOffset(flags[3])) {
            for (uint32_t k = 0; k < 4; ++k)
                Put(to + k * ZDataValue::RecordSize, flags[k], DoubleAt(in + k * ZDataValue::RecordSize) + offset);
        } else {
            for (uint32_t k = 0; k < 4; ++k)
                copyOne(in + k * ZDataValue::RecordSize, to + k * ZDataValue::RecordSize);
        }
    }
    for (; i < count; ++i, in += ZDataValue::RecordSize, to += ZDataValue::RecordSize)
        copyOne(in, to);
}

// On a bad range the vector is emptied, so no values of an earlier read remain. Otherwise it is
// sized to the clipped count, which is also returned through count.
ZDataCache::DataError ZDataCache::GetValues(uint32_t first, uint32_t& count, QVector<ZDataValue>& values)
{
    if (!ClipReadRange(first, count, m_count)) {
        values.clear();
        return DataError::InvalidIndex;
    }
    values.resize(int(count));
    CopyRecords(first, count, values.data());
    ReadAheadAfter(first, count);
    return DataError::NoError;
}

ZDataCache::DataError ZDataCache::ReadValuesInto(uint32_t first, uint32_t& count, ZDataValue* destination)
{
    if (!ClipReadRange(first, count, m_count))
        return DataError::InvalidIndex;
    CopyRecords(first, count, destination);
    ReadAheadAfter(first, count);
    return DataError::NoError;
}

ZDataCache::DataError ZDataCache::ReadSplitInto(uint32_t first, uint32_t& count, double* values,
                                                uint32_t* flags, bool& plain)
{
    // The split below takes the doubles straight from the records, so it fits only when there is
    // no offset to add. Otherwise the general version does the work.
    if (m_offset != 0.0)
        return IDataStorage::ReadSplitInto(first, count, values, flags, plain);
    // Set before the range check, so a refused read does not report plain values.
    plain = false;
    if (!ClipReadRange(first, count, m_count))
        return DataError::InvalidIndex;
    // One pass over the records writes both arrays.
    static_assert(ZDataValue::RecordSize == 3 * sizeof(uint32_t), "a record is three words");
    plain =
        RecordLanes::Split(m_begin + uint64_t(first) * ZDataValue::RecordSize, values, flags, count, ZDataValue::Real) == 0;
    ReadAheadAfter(first, count);
    return DataError::NoError;
}

ZDataCache::DataError ZDataCache::GetStringValues(uint32_t first, uint32_t& count,
                                                  QVector<ZStringValue>& values)
{
    return GetValuesAsStrings(first, count, values);
}

ZDataCache::DataError ZDataCache::AppendValue(const ZDataValue& value)
{
    // EnsureCapacity takes the index of the last record needed, not a number of records. For one
    // append that is m_count itself.
    if (!EnsureCapacity(m_count))
        return DataError::FileSystemError;
    Put(m_end, value.GetFlags(), value.GetRawValue());
    m_end += ZDataValue::RecordSize;
    if (!(value.GetFlags() & kProvisional))
        ++m_acceptedCount;
    ++m_count;
    m_sortOrder = SortOrder::Uncomputed;
    return DataError::NoError;
}

ZDataCache::DataError ZDataCache::AppendStringValue(const ZStringValue& value)
{
    return AppendValue(ZDataValue(value));
}

ZDataCache::DataError ZDataCache::AppendValues(const QVector<ZDataValue>& values)
{
    if (values.isEmpty())
        return DataError::NoError;
    // The 64-bit sum lets the check against the largest index see a total that would wrap round in
    // 32 bits.
    const uint64_t lastIndex = uint64_t(m_count) + values.size() - 1;
    if (lastIndex > IDataStorage::kLargestIndex || !EnsureCapacity(static_cast<uint32_t>(lastIndex)))
        return DataError::FileSystemError;
    // Starts at m_end as it stands after EnsureCapacity, so the write stays right even if growing
    // has moved the buffer.
    m_end = WriteNewRecords(m_end, values.constData(), uint64_t(values.size()));
    m_count = static_cast<uint32_t>(lastIndex + 1);
    m_sortOrder = SortOrder::Uncomputed;
    return DataError::NoError;
}

ZDataCache::DataError ZDataCache::AppendValueArray(const ZDataValue* values, uint32_t count)
{
    return AppendRecordArray(values, count, nullptr);
}

ZDataCache::DataError ZDataCache::AppendCountedValueArray(const ZDataValue* values, uint32_t count,
                                                          uint32_t provisional)
{
    // A count beyond the block cannot be right: counted here instead.
    return AppendRecordArray(values, count, provisional <= count ? &provisional : nullptr);
}

// Secures room for later appends without changing the count or the records. A total past the
// largest index is told apart from a failure to get the room by its own error code.
ZDataCache::DataError ZDataCache::ReserveRoomFor(uint32_t more)
{
    if (more == 0)
        return DataError::NoError;
    const uint64_t lastIndex = uint64_t(m_count) + more - 1;
    if (lastIndex > IDataStorage::kLargestIndex)
        return DataError::InvalidIndex;
    return EnsureCapacity(static_cast<uint32_t>(lastIndex), true) ? DataError::NoError
                                                                  : DataError::FileSystemError;
}

// Shared by both array appends. A null provisional pointer means that the accepted values are
// counted here, slice by slice. The member counts and m_end move only after all slices are copied,
// so the offsets in the loop are relative to the old end.
ZDataCache::DataError ZDataCache::AppendRecordArray(const ZDataValue* values, uint32_t count,
                                                    const uint32_t* provisional)
{
    static_assert(sizeof(ZDataValue) == ZDataValue::RecordSize, "a value is laid out as its record");
    if (count == 0)
        return DataError::NoError;
    if (values == nullptr)
        return DataError::InvalidValue;
    const uint64_t lastIndex = uint64_t(m_count) + count - 1;
    const uint64_t bytes = uint64_t(count) * ZDataValue::RecordSize;
    if (lastIndex > IDataStorage::kLargestIndex ||
        !EnsureCapacity(static_cast<uint32_t>(lastIndex), GoesThroughFile(bytes)))
        return DataError::FileSystemError;
    // In slices that stay in the processor's cache between the counting of
    // the accepted values (unless the caller counted them) and the copy, so
    // that the values are read from memory once; a slice of a block through
    // the file goes through it too. Slices of 2 MiB: the kernel fills fresh
    // file pages from a write that large at a good part less time per byte
    // than from writes of a few hundred kilobytes, and a slice still fits the
    // last-level cache.
    constexpr uint32_t kSlice = uint32_t((uint64_t(2) << 20) / ZDataValue::RecordSize);
    uint32_t accepted = provisional ? count - *provisional : 0;
    for (uint32_t done = 0; done < count;) {
        // The rest in one slice rather than a last one too small for the file.
        const uint32_t slice = count - done < kSlice + kSlice / 2 ? count - done : kSlice;
        if (!provisional)
            accepted += slice - uint32_t(RecordLanes::CountFlagged(values + done, slice, kProvisional));
        CopyIntoMapping(m_end + uint64_t(done) * ZDataValue::RecordSize, values + done, uint64_t(slice) * ZDataValue::RecordSize);
        done += slice;
    }
    m_acceptedCount += accepted;
    m_end += bytes;
    m_count = static_cast<uint32_t>(lastIndex + 1);
    m_sortOrder = SortOrder::Uncomputed;
    return DataError::NoError;
}

// Takes every stride-th double from first up to, but not including, last and stores them all with
// the same attribute bits.
ZDataCache::DataError ZDataCache::AppendDoubles(const double* first, const double* last, uint32_t /*count*/,
                                                int stride, uint32_t attributes)
{
    if (stride < 1 || first == nullptr || last < first)
        return DataError::InvalidValue;
    // The room comes from the doubles actually there, whatever count the caller gave.
    const uint64_t n = uint64_t((last - first) + stride - 1) / uint64_t(stride);
    if (n == 0)
        return DataError::NoError;
    const uint64_t lastIndex = uint64_t(m_count) + n - 1;
    if (lastIndex > IDataStorage::kLargestIndex || !EnsureCapacity(static_cast<uint32_t>(lastIndex)))
        return DataError::FileSystemError;
    // The mask keeps the caller's bits out of the state, which is set to real for all the values.
    const uint32_t flags = (attributes & ZDataValue::AttributeMask) | ZDataValue::Real;
    uchar* out = m_end;
    const double* in = first;
    for (uint64_t i = 0; i < n; ++i, in += stride, out += ZDataValue::RecordSize)
        Put(out, flags, *in);
    m_end = out;
    m_count = static_cast<uint32_t>(lastIndex + 1);
    if (!(flags & kProvisional))
        m_acceptedCount += static_cast<uint32_t>(n);
    m_sortOrder = SortOrder::Uncomputed;
    return DataError::NoError;
}

ZDataCache::DataError ZDataCache::InsertValue(uint32_t index, const ZDataValue& value)
{
    return InsertValues(index, QVector<ZDataValue>{value});
}

ZDataCache::DataError ZDataCache::InsertStringValue(uint32_t index, const ZStringValue& value)
{
    return InsertValue(index, ZDataValue(value));
}

// Inserts before index, or past the end after filling the gap with empty values. With 5 records,
// two values inserted at 8 give a last index of 9: records 5 to 7 become empty and the count is
// 10.
ZDataCache::DataError ZDataCache::InsertValues(uint32_t index, const QVector<ZDataValue>& values)
{
    if (values.isEmpty())
        return DataError::NoError;
    const uint64_t n = uint64_t(values.size());
    const uint64_t lastIndex = std::max(index, m_count) + n - 1;
    if (lastIndex > IDataStorage::kLargestIndex || !EnsureCapacity(static_cast<uint32_t>(lastIndex)))
        return DataError::FileSystemError;
    m_sortOrder = SortOrder::Uncomputed;
    uchar* at = m_begin + uint64_t(index) * ZDataValue::RecordSize;
    if (index < m_count) {
        // The tail has to move before the new records are written, as they take its old place. The
        // two areas can overlap, which memmove allows and memcpy does not.
        std::memmove(at + n * ZDataValue::RecordSize, at, uint64_t(m_count - index) * ZDataValue::RecordSize);
    } else {
        FillGapUpTo(at);
    }
    WriteNewRecords(at, values.constData(), n);
    m_count = static_cast<uint32_t>(lastIndex + 1);
    m_end = EndOfData();
    return DataError::NoError;
}

ZDataCache::DataError ZDataCache::SetValue(uint32_t index, const ZDataValue& value)
{
    if (index >= m_count)
        return DataError::InvalidIndex;
    m_sortOrder = SortOrder::Uncomputed;
    const uint32_t oldFlags = ReplaceRecord(m_begin + uint64_t(index) * ZDataValue::RecordSize, value);
    // Replacing a value by an empty one can leave an empty record at the tail. If index is not the
    // last record, the trim stops at once at a tail that holds a value.
    if (!IsEmptyRecord(oldFlags) && value.IsEmpty())
        TrimTrailingEmpty();
    return DataError::NoError;
}

ZDataCache::DataError ZDataCache::SetStringValue(uint32_t index, const ZStringValue& value)
{
    return SetValue(index, ZDataValue(value));
}

// Overwrites the records that exist, then appends the rest. With 5 records, 4 values set at 3
// replace records 3 and 4 and add 5 and 6. An index past the end leaves a gap that is filled with
// empty values.
ZDataCache::DataError ZDataCache::SetValues(uint32_t index, const QVector<ZDataValue>& values)
{
    m_sortOrder = SortOrder::Uncomputed;
    if (values.isEmpty())
        return DataError::NoError;
    const uint64_t n = uint64_t(values.size());
    const uint64_t lastIndex = uint64_t(index) + n - 1;
    // Room is needed only when the write goes past the current end. It is secured before the first
    // record changes, so a failure leaves the records as they were.
    if (m_count <= lastIndex &&
        (lastIndex > IDataStorage::kLargestIndex || !EnsureCapacity(static_cast<uint32_t>(lastIndex))))
        return DataError::FileSystemError;
    bool lastOldWasValue = false;
    uint64_t k = 0;
    for (uint64_t i = index; i < m_count && k < n; ++i, ++k) {
        const uint32_t oldFlags = ReplaceRecord(m_begin + i * ZDataValue::RecordSize, values[int(k)]);
        lastOldWasValue = !IsEmptyRecord(oldFlags);
    }
    if (k < n) {
        uchar* at = m_begin + uint64_t(index + k) * ZDataValue::RecordSize;
        FillGapUpTo(at);
        WriteNewRecords(at, values.constData() + k, n - k);
        m_count = static_cast<uint32_t>(lastIndex + 1);
        m_end = EndOfData();
    }
    if (lastOldWasValue && values.back().IsEmpty())
        TrimTrailingEmpty();
    return DataError::NoError;
}

ZDataCache::DataError ZDataCache::DeleteValue(uint32_t index)
{
    if (index >= m_count)
        return DataError::InvalidIndex;
    m_sortOrder = SortOrder::Uncomputed;
    uchar* record = m_begin + uint64_t(index) * ZDataValue::RecordSize;
    // Read before the move, which overwrites this record with the next one.
    const uint32_t oldFlags = FlagsAt(record);
    std::memmove(record, record + ZDataValue::RecordSize, uint64_t(m_count - index - 1) * ZDataValue::RecordSize);
    if (!(oldFlags & kProvisional))
        --m_acceptedCount;
    --m_count;
    m_end = EndOfData();
    TrimTrailingEmpty();
    return DataError::NoError;
}

// Both ends are inclusive, and last may lie past the end, where it is capped. With 10 records,
// deleting 7 to 20 removes 3 and moves nothing.
ZDataCache::DataError ZDataCache::DeleteRange(uint32_t first, uint32_t last)
{
    if (first > last || first >= m_count)
        return DataError::InvalidIndex;
    m_sortOrder = SortOrder::Uncomputed;
    last = std::min(last, m_count - 1);
    const uint64_t removed = uint64_t(last) - first + 1;
    std::memmove(m_begin + uint64_t(first) * ZDataValue::RecordSize, m_begin + (uint64_t(last) + 1) * ZDataValue::RecordSize,
                 (m_count - uint64_t(last) - 1) * ZDataValue::RecordSize);
    m_count = static_cast<uint32_t>(m_count - removed);
    m_end = EndOfData();
    TrimTrailingEmpty();
    // The removed records may have been a mix of accepted and provisional ones, so the total is
    // counted again. This comes after the trim, whose own adjustments started from the outdated
    // count.
    RecountAccepted();
    return DataError::NoError;
}

ZDataCache::DataError ZDataCache::ChangeExclusion(uint32_t first, uint32_t count, bool exclude,
                                                  QVector<AttributeRangeChange>& changes)
{
    if (first >= m_count)
        return DataError::InvalidIndex;
    // The end passed on is exclusive and capped at the count: with 8 records, first 5 and count 10
    // cover 5 to 7. The two functions read and write only the flags word, so the values and their
    // sort order stay as they are.
    ChangeExclusionBits(
        first, std::min<uint64_t>(uint64_t(first) + count, m_count), exclude, changes,
        [this](uint64_t i) { return FlagsAt(m_begin + i * ZDataValue::RecordSize); },
        [this](uint64_t i, uint32_t flags) { PutFlags(m_begin + i * ZDataValue::RecordSize, flags); });
    return DataError::NoError;
}

bool ZDataCache::HasExclusionMark(uint32_t first, uint32_t last, bool excluded) const
{
    return HasExclusionIn(first, last, m_count, excluded,
                          [this](uint64_t i) { return FlagsAt(m_begin + i * ZDataValue::RecordSize); });
}

// Deletes empty records from the end until one holds a value or none are left. DeleteValue calls
// back into this method, and the guard makes that inner call return at once, so the loop here does
// all the work without recursion.
void ZDataCache::TrimTrailingEmpty()
{
    if (IsKeepTrailingEmpty() || m_trimGuard)
        return;
    m_trimGuard = true;
    while (m_count > 0 && IsEmptyRecord(FlagsAt(m_begin + uint64_t(m_count - 1) * ZDataValue::RecordSize)))
        DeleteValue(m_count - 1);
    m_trimGuard = false;
}

// Takes the first count records in the buffer as the data, for records that are already there. The
// count is capped by the whole records that fit: a capacity of 100 bytes holds 8.
void ZDataCache::SetCountFromRecords(uint32_t count)
{
    m_count = std::min<uint64_t>(count, GetCapacityBytes() / ZDataValue::RecordSize);
    // Appends go on after the counted records.
    m_end = EndOfData();
    m_sortOrder = SortOrder::Uncomputed;
    // Comes last because it goes through the records up to the new m_count.
    RecountAccepted();
}

// Counts records already written to the buffer in [start, stop) as part of the store. The start
// must be a record boundary, and the records should follow directly on those already counted,
// because m_count goes up by one for each while m_end is set from the address.
void ZDataCache::AdoptRecords(const uchar* start, const uchar* stop)
{
    m_sortOrder = SortOrder::Uncomputed;
    if (m_begin == nullptr)
        return;
    const uchar* record = std::max<const uchar*>(start, m_begin);
    // A record has to fit whole before m_capacityEnd, so a partial one at the end of the buffer is
    // neither read nor counted.
    for (; record < stop && record + ZDataValue::RecordSize <= m_capacityEnd; record += ZDataValue::RecordSize) {
        ++m_count;
        if (!(FlagsAt(record) & kProvisional))
            ++m_acceptedCount;
        m_end = const_cast<uchar*>(record) + ZDataValue::RecordSize;
    }
}
