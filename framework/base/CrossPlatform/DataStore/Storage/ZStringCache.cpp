/*
 * Keeps a list of strings in memory and a copy of it in mapped storage as packed records of
 * varying length. An append, insert, set or delete checks its range, edits m_strings, in some
 * cases trims empty strings off the tail, and then calls Changed with the lowest index it touched.
 * Changed sets m_count and has WriteStringsToFile write the records again from there. Reads are
 * answered from m_strings; the records are parsed in LoadRecords, which rebuilds the list.
 * m_offsets and m_writtenBytes tell which leading records are current, so they must be cut or
 * cleared together.
 */
#include "DataStore/Storage/ZStringCache.h"

#include "DataStore/Values/ZDataValue.h"

#include <QDebug>
#include <algorithm>

namespace {

constexpr uint32_t kStringHeaderSize = 8;

// Goes by the state of the value, not by the length of its text.
bool IsEmptyString(const ZStringValue& value)
{
    return value.GetState() == ZDataValue::Empty;
}

} // namespace

ZStringCache::ZStringCache() : ZStorageCacheBase(false, kStringHeaderSize) {}

ZStringCache::ZStringCache(bool keepTrailingEmpty) : ZStorageCacheBase(keepTrailingEmpty, kStringHeaderSize)
{
}

ZStorageCacheBase* ZStringCache::CreateEmpty() const
{
    return new ZStringCache(IsKeepTrailingEmpty());
}

IDataStorage* ZStringCache::Clone()
{
    auto* clone = new ZStringCache(IsKeepTrailingEmpty());
    // Leaves about a tenth of headroom: 100 strings reserve 110 (110.5 cut to a whole number). The
    // sum is a double, so it cannot wrap before it is capped.
    clone->Reserve(static_cast<uint32_t>(std::min<double>(m_count * 1.1 + 0.5, MaxReserveCount)));
    if (!m_strings.isEmpty()) {
        clone->m_strings = m_strings;
        // The clone has no offsets yet, so this writes every record into its own storage.
        clone->Changed(0);
    }
    return clone;
}

void ZStringCache::Clear()
{
    ZStorageCacheBase::Clear();
    m_strings.clear();
    m_offsets.clear();
    m_writtenBytes = 0;
}

void ZStringCache::ReleaseFile(bool deleteFile)
{
    ZStorageCacheBase::ReleaseFile(deleteFile);
    // The strings stay; the next write mirrors all of them into a new mapping.
    m_count = static_cast<uint32_t>(m_strings.size());
    // The offsets belong to the released mapping. Without them WriteStringsToFile starts at 0,
    // even when the caller names a later index.
    m_offsets.clear();
    m_writtenBytes = 0;
}

// Must follow every edit of m_strings. The index may lie past the end of a list that trimming has
// shortened, because WriteStringsToFile clamps it.
void ZStringCache::Changed(uint32_t firstChanged)
{
    m_count = static_cast<uint32_t>(m_strings.size());
    WriteStringsToFile(firstChanged);
}

void ZStringCache::WriteStringsToFile(uint32_t firstChanged)
{
    // Starts no later than the first string without a current record. With 5 strings, 3 offsets
    // left by a failed growth and firstChanged 4, writing starts at 3.
    const uint32_t from = std::min<uint64_t>({firstChanged, m_offsets.size(), uint64_t(m_strings.size())});
    // Records of 10, 12 and 8 bytes have offsets 0, 10 and 22 and end at 30. A change to string 1
    // starts at byte 10, an append at byte 30.
    const uint64_t start = from < m_offsets.size() ? m_offsets[from] : m_writtenBytes;
    uint64_t total = start;
    for (int i = int(from); i < m_strings.size(); ++i)
        total += m_strings[i].GetRecordSize();
    // Records before `from` stay valid whatever happens next.
    m_offsets.resize(from);
    // Cut together with m_offsets before the growth, so that both describe the same leading
    // records if the function returns early.
    m_writtenBytes = start;
    if (total > GetCapacityBytes()) {
        if (total == 0)
            return;
        // Grow geometrically so that n appends rewrite O(n) bytes in all.
        const uint64_t wanted = std::max<uint64_t>(total, 2 * GetCapacityBytes());
        // With a capacity of 100 bytes, a total of 130 asks for 200 and a total of 250 asks for
        // 250, unless MaxStorageBytes is lower. After a failure the strings stay in memory, and
        // the next write begins again at the first missing record.
        if (!IncreaseStorageBytes(std::min(wanted, MaxStorageBytes), total))
            return;
    }
    uchar* at = m_begin + start;
    for (int i = int(from); i < m_strings.size(); ++i) {
        // Counted from m_begin rather than kept as a pointer, so an offset does not depend on
        // where the mapping lies.
        m_offsets.push_back(uint64_t(at - m_begin));
        at += m_strings[i].WriteRecord(at);
    }
    // The total comes from GetRecordSize, while the offsets advance by what WriteRecord returns.
    // The two must agree, or the next append would start at the wrong byte.
    m_writtenBytes = total;
    m_end = m_begin + total;
}

// Takes m_count as the number of records to expect and replaces it with the number read. If 10 are
// announced and the eighth cannot be read, 7 strings remain, m_count becomes 7 and the load is
// marked as truncated.
void ZStringCache::LoadRecords()
{
    m_strings.clear();
    m_offsets.clear();
    const uint32_t announced = m_count;
    const uchar* at = m_begin;
    for (uint32_t i = 0; i < announced && at != nullptr && at < m_capacityEnd; ++i) {
        ZStringValue value;
        const size_t used = value.ReadRecord(at, size_t(m_capacityEnd - at));
        // A record's length is known only by reading it, so nothing after an unreadable one can be
        // located.
        if (used == 0)
            break;
        m_offsets.push_back(uint64_t(at - m_begin));
        m_strings.append(value);
        at += used;
    }
    // Ends at the last readable record, so the next append overwrites whatever follows it.
    m_writtenBytes = at == nullptr ? 0 : uint64_t(at - m_begin);
    m_end = m_begin == nullptr ? nullptr : m_begin + m_writtenBytes;
    m_count = static_cast<uint32_t>(m_strings.size());
    if (m_count < announced) {
        qWarning().noquote() << QStringLiteral(
                                    "The string store file %1 holds %2 readable strings, not the %3 "
                                    "announced")
                                    .arg(GetFileName())
                                    .arg(m_count)
                                    .arg(announced);
        SetLoadTruncated();
    }
}

void ZStringCache::Load(const QDomElement& element)
{
    // LoadRecords clears the lists too; doing it here also covers a base load that ends without
    // reaching it.
    m_strings.clear();
    m_offsets.clear();
    m_writtenBytes = 0;
    ZStorageCacheBase::Load(element);
}

ZStringCache::DataError ZStringCache::GetStringValue(uint32_t index, ZStringValue& value)
{
    value.Clear();
    if (index >= uint32_t(m_strings.size()))
        return DataError::InvalidIndex;
    value = m_strings[int(index)];
    return DataError::NoError;
}

ZStringCache::DataError ZStringCache::GetValue(uint32_t index, ZDataValue& value)
{
    value.Clear();
    ZStringValue text;
    const DataError error = GetStringValue(index, text);
    if (error == DataError::NoError)
        value = ZDataValue(text);
    return error;
}

ZStringCache::DataError ZStringCache::GetStringValues(uint32_t first, uint32_t& count,
                                                      QVector<ZStringValue>& values)
{
    const uint32_t size = uint32_t(m_strings.size());
    if (first >= size) {
        count = 0;
        values.clear();
        return DataError::InvalidIndex;
    }
    // The count is cut to what exists: with 10 strings, first 8 and count 5 give 2. The check
    // above keeps the subtraction from wrapping.
    count = std::min(count, size - first);
    values = m_strings.mid(int(first), int(count));
    return DataError::NoError;
}

ZStringCache::DataError ZStringCache::GetValues(uint32_t first, uint32_t& count, QVector<ZDataValue>& values)
{
    QVector<ZStringValue> texts;
    const DataError error = GetStringValues(first, count, texts);
    // After an error the texts are empty, so the caller's old values are dropped as well.
    values.resize(texts.size());
    for (int i = 0; i < texts.size(); ++i)
        values[i] = ZDataValue(texts[i]);
    return error;
}

// Scans from the front and compares the text alone, so among duplicates the lowest index wins and
// flags play no part.
uint32_t ZStringCache::FindString(const ZStringValue& key)
{
    const QString text = key.Text();
    for (int i = 0; i < m_strings.size(); ++i)
        if (m_strings[i].Text() == text)
            return uint32_t(i);
    return NoIndex;
}

ZStringCache::DataError ZStringCache::AppendStringValue(const ZStringValue& value)
{
    // Checked before the list is touched, so a refused append changes nothing.
    if (uint64_t(m_strings.size()) + 1 > MaxReserveCount)
        return DataError::FileSystemError;
    const uint32_t first = uint32_t(m_strings.size());
    m_strings.append(value);
    // The old size is the first new index, so the earlier records are not written again. Nothing
    // is trimmed here: an appended empty string stays until a later edit trims the tail.
    Changed(first);
    return DataError::NoError;
}

ZStringCache::DataError ZStringCache::AppendValue(const ZDataValue& value)
{
    return AppendStringValue(ZStringValue::FromValue(value));
}

ZStringCache::DataError ZStringCache::AppendStringValues(const QVector<ZStringValue>& values)
{
    if (values.isEmpty())
        return DataError::NoError;
    if (uint64_t(m_strings.size()) + values.size() > MaxReserveCount)
        return DataError::FileSystemError;
    const uint32_t first = uint32_t(m_strings.size());
    m_strings += values;
    Changed(first);
    return DataError::NoError;
}

ZStringCache::DataError ZStringCache::AppendValues(const QVector<ZDataValue>& values)
{
    QVector<ZStringValue> texts;
    texts.reserve(values.size());
    for (const ZDataValue& value : values)
        texts.append(ZStringValue::FromValue(value));
    return AppendStringValues(texts);
}

ZStringCache::DataError ZStringCache::AppendDoubles(const double* first, const double* last,
                                                    uint32_t /*count*/, int stride, uint32_t attributes)
{
    if (stride < 1 || first == nullptr || last < first)
        return DataError::InvalidValue;
    QVector<ZStringValue> texts;
    // The step is cut to the distance left, so the pointer lands on last and never beyond it. Five
    // doubles with stride 2 yield elements 0, 2 and 4, and the final step is 1.
    for (const double* at = first; at < last; at += std::min<std::ptrdiff_t>(stride, last - at)) {
        ZStringValue text = ZStringValue::FromValue(ZDataValue(*at));
        text.SetFlags(text.GetFlags() | (attributes & ZDataValue::AttributeMask));
        texts.append(text);
    }
    return AppendStringValues(texts);
}

ZStringCache::DataError ZStringCache::InsertStrings(uint32_t index, const QVector<ZStringValue>& values)
{
    if (values.isEmpty())
        return DataError::NoError;
    // An index past the end counts the gap too: 2 values at index 5 in a list of 3 give max(5, 3)
    // + 2 = 7 strings.
    const uint64_t size = std::max<uint64_t>(index, uint64_t(m_strings.size())) + values.size();
    if (size > MaxReserveCount)
        return DataError::FileSystemError;
    // Taken before the padding, so the empty strings that fill the gap are written as well; in
    // that example writing starts at 3, not 5.
    const uint32_t firstChanged = std::min(index, uint32_t(m_strings.size()));
    while (uint32_t(m_strings.size()) < index)
        m_strings.append(ZStringValue());
    for (int i = 0; i < values.size(); ++i)
        m_strings.insert(int(index) + i, values[i]);
    Changed(firstChanged);
    return DataError::NoError;
}

ZStringCache::DataError ZStringCache::InsertStringValue(uint32_t index, const ZStringValue& value)
{
    return InsertStrings(index, {value});
}

ZStringCache::DataError ZStringCache::InsertValue(uint32_t index, const ZDataValue& value)
{
    return InsertStrings(index, {ZStringValue::FromValue(value)});
}

ZStringCache::DataError ZStringCache::InsertStringValues(uint32_t index, const QVector<ZStringValue>& values)
{
    return InsertStrings(index, values);
}

ZStringCache::DataError ZStringCache::InsertValues(uint32_t index, const QVector<ZDataValue>& values)
{
    QVector<ZStringValue> texts;
    texts.reserve(values.size());
    for (const ZDataValue& value : values)
        texts.append(ZStringValue::FromValue(value));
    return InsertStrings(index, texts);
}

ZStringCache::DataError ZStringCache::SetStringValue(uint32_t index, const ZStringValue& value)
{
    if (index >= uint32_t(m_strings.size()))
        return DataError::InvalidIndex;
    const bool wasText = !IsEmptyString(m_strings[int(index)]);
    m_strings[int(index)] = value;
    // Trims only when text gives way to an empty string. Emptying the last of "a", empty, "b"
    // leaves just "a"; Changed(2) is then clamped to 1, which drops the records behind it.
    if (wasText && IsEmptyString(value))
        TrimTrailingEmpty();
    Changed(index);
    return DataError::NoError;
}

ZStringCache::DataError ZStringCache::SetValue(uint32_t index, const ZDataValue& value)
{
    return SetStringValue(index, ZStringValue::FromValue(value));
}

ZStringCache::DataError ZStringCache::SetValues(uint32_t index, const QVector<ZDataValue>& values)
{
    if (values.isEmpty())
        return DataError::NoError;
    if (uint64_t(index) + values.size() > MaxReserveCount)
        return DataError::FileSystemError;
    // Covers the padding, as in InsertStrings.
    const uint32_t firstChanged = std::min(index, uint32_t(m_strings.size()));
    while (uint32_t(m_strings.size()) < index)
        m_strings.append(ZStringValue());
    for (int k = 0; k < values.size(); ++k) {
        const int at = int(index) + k;
        // Overwrites while strings exist and appends after that: three values at index 3 in a list
        // of 4 replace one string and add two.
        if (at < m_strings.size())
            m_strings[at] = ZStringValue::FromValue(values[k]);
        else
            m_strings.append(ZStringValue::FromValue(values[k]));
    }
    TrimTrailingEmpty();
    Changed(firstChanged);
    return DataError::NoError;
}

ZStringCache::DataError ZStringCache::DeleteValue(uint32_t index)
{
    // An index past the end is accepted and changes nothing, whereas DeleteRange answers
    // InvalidIndex.
    if (index < uint32_t(m_strings.size())) {
        m_strings.remove(int(index));
        TrimTrailingEmpty();
        // The strings behind the deleted one move down a place, so their records are written again
        // too.
        Changed(index);
    }
    return DataError::NoError;
}

ZStringCache::DataError ZStringCache::DeleteRange(uint32_t first, uint32_t last)
{
    const uint32_t size = uint32_t(m_strings.size());
    if (first > last || first >= size)
        return DataError::InvalidIndex;
    // The last index is included: 8 to 20 in a list of 10 becomes 8 to 9 and removes two strings.
    last = std::min(last, size - 1);
    m_strings.remove(int(first), int(last - first + 1));
    TrimTrailingEmpty();
    Changed(first);
    return DataError::NoError;
}

ZStringCache::DataError ZStringCache::ChangeExclusion(uint32_t first, uint32_t count, bool exclude,
                                                      QVector<AttributeRangeChange>& changes)
{
    const uint32_t size = uint32_t(m_strings.size());
    if (first >= size)
        return exclude ? DataError::NoError : DataError::InvalidIndex;
    if (count == 0)
        return DataError::NoError;
    // Added in 64 bits, so a huge count cannot wrap. With 10 strings, first 7 and count 5 give
    // last 9, passed on as the half-open range 7 to 10.
    const uint32_t last = uint32_t(std::min<uint64_t>(uint64_t(first) + count - 1, size - 1));
    ChangeExclusionBits(
        first, uint64_t(last) + 1, exclude, changes,
        [this](uint64_t i) { return m_strings[int(i)].GetFlags(); },
        [this](uint64_t i, uint32_t flags) { m_strings[int(i)].SetFlags(flags); });
    Changed(first);
    return DataError::NoError;
}

bool ZStringCache::HasExclusionMark(uint32_t first, uint32_t last, bool excluded) const
{
    return HasExclusionIn(first, last, uint32_t(m_strings.size()), excluded,
                          [this](uint64_t i) { return m_strings[int(i)].GetFlags(); });
}

// Shortens m_strings only; the edits in this class call Changed afterwards to bring m_count and
// the records into line. A nested call returns at once through m_trimGuard.
void ZStringCache::TrimTrailingEmpty()
{
    if (IsKeepTrailingEmpty() || m_trimGuard)
        return;
    m_trimGuard = true;
    while (!m_strings.isEmpty() && IsEmptyString(m_strings.back()))
        m_strings.removeLast();
    m_trimGuard = false;
}
