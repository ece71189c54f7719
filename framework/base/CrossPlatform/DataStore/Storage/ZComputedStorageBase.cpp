/*
 * Serves reads of samples that are worked out on demand instead of stored. Each read first clips
 * its range against GetCount(), then has the derived store's ComputeValues fill the caller's
 * buffer, and text reads turn those numbers into strings. What is stored per index is the
 * attribute bits in m_exceptions: the exclusion methods edit that list, AddExceptionBits merges it
 * into computed values, and SaveExceptions and LoadExceptions carry it through XML. A store built
 * without attribute bits hands exclusion changes to its base class.
 */
#include "DataStore/Storage/ZComputedStorageBase.h"

#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZStringValue.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDomElement>
#include <algorithm>

namespace {

const QString kExceptionsElement = QStringLiteral("AttributeExceptionList");
// A computed store may count billions of values (a model range of 2^32 steps
// from a document): one block read delivers at most as many as the largest
// file store holds, never a vector past what it can address.
constexpr uint32_t kMostBlockValues = 50000000;
// The numbers of a text read are computed this many at a time.
constexpr uint32_t kStringPiece = 256;

} // namespace

ZComputedStorageBase::DataError ZComputedStorageBase::ClipBlockRead(uint32_t first, uint32_t& count,
                                                                    uint32_t available)
{
    // ClipReadRange runs first because it may shorten count: a huge request near the end of the
    // store is judged by what is left of it, not by what was asked for.
    if (!ClipReadRange(first, count, available))
        return DataError::InvalidIndex;
    if (count > kMostBlockValues) {
        count = 0;
        return DataError::StorageBufferOverflow;
    }
    return DataError::NoError;
}

ZComputedStorageBase::DataError ZComputedStorageBase::GetValue(uint32_t index, ZDataValue& value)
{
    // Cleared before the check, so a refused index does not leave the caller with the value of an
    // earlier read.
    value.Clear();
    if (index >= GetCount())
        return DataError::InvalidIndex;
    ComputeValues(index, 1, &value);
    return DataError::NoError;
}

ZComputedStorageBase::DataError ZComputedStorageBase::GetValues(uint32_t first, uint32_t& count,
                                                                QVector<ZDataValue>& values)
{
    if (const DataError clipped = ClipBlockRead(first, count, GetCount()); clipped != DataError::NoError) {
        values.clear();
        return clipped;
    }
    values.resize(int(count));
    ComputeValues(first, count, values.data());
    return DataError::NoError;
}

// Unlike GetValues, this read has no upper limit on the block, as it allocates nothing. The
// destination must have room for the values that remain after clipping, and count returns how many
// were written.
ZComputedStorageBase::DataError ZComputedStorageBase::ReadValuesInto(uint32_t first, uint32_t& count,
                                                                     ZDataValue* destination)
{
    if (!ClipReadRange(first, count, GetCount()))
        return DataError::InvalidIndex;
    ComputeValues(first, count, destination);
    return DataError::NoError;
}

ZComputedStorageBase::DataError ZComputedStorageBase::GetStringValue(uint32_t index, ZStringValue& value)
{
    return GetValueAsString(index, value);
}

ZComputedStorageBase::DataError ZComputedStorageBase::GetStringValues(uint32_t first, uint32_t& count,
                                                                      QVector<ZStringValue>& values)
{
    if (const DataError clipped = ClipBlockRead(first, count, GetCount()); clipped != DataError::NoError) {
        values.clear();
        return clipped;
    }
    // The values are computed piece by piece into the texts: only the texts
    // are held, never the whole read's numbers beside them.
    values.resize(int(count));
    // A fixed buffer on the stack is reused for each piece. A read of 600 values takes three
    // rounds of 256, 256 and 88.
    ZDataValue piece[kStringPiece];
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(kStringPiece, count - done);
        ComputeValues(first + done, n, piece);
        for (uint32_t i = 0; i < n; ++i)
            values[int(done + i)] = ZStringValue::FromValue(piece[i]);
        done += n;
    }
    return DataError::NoError;
}

void ZComputedStorageBase::AddExceptionBits(uint32_t first, uint32_t count, ZDataValue* out) const
{
    if (count == 0 || m_exceptions.IsEmpty())
        return;
    // Added in 64 bits, since first + count can pass the 32-bit range. The range is then compared
    // with the list's first and last index, which spares the search when no record can lie inside
    // it.
    const uint64_t last = uint64_t(first) + count - 1;
    if (last < m_exceptions.GetFirstIndex() || first > m_exceptions.GetLastIndex())
        return;
    const auto& records = m_exceptions.GetRecords();
    // The records are sorted by index, so the search finds the first one at or after first and the
    // loop stops at the first one past last. With first 10 and count 5, a record for index 12 goes
    // to out[2].
    auto record = std::lower_bound(
        records.begin(), records.end(), first,
        [](const ZAttributeExceptionList::Record& r, uint32_t index) { return r.index < index; });
    for (; record != records.end() && record->index <= last; ++record)
        out[record->index - first].AddAttributes(record->bits);
}

ZComputedStorageBase::DataError ZComputedStorageBase::ChangeExclusion(uint32_t first, uint32_t count,
                                                                      bool exclude,
                                                                      QVector<AttributeRangeChange>& changes)
{
    if (!m_keepsAttributeBits)
        return ZExclusionStorageBase::ChangeExclusion(first, count, exclude, changes);
    if (first >= GetCount() || count == 0)
        return DataError::InvalidIndex;
    // The inclusive end is worked out in 64 bits and capped at the last value: with 100 values,
    // first 90 and count 50 give last 99.
    const uint32_t last = uint32_t(std::min<uint64_t>(uint64_t(first) + count - 1, GetCount() - 1));
    if (exclude)
        m_exceptions.SetExclusion(first, last, changes);
    else
        m_exceptions.ClearExclusion(first, last, changes);
    return DataError::NoError;
}

bool ZComputedStorageBase::HasExclusionMark(uint32_t first, uint32_t last, bool excluded) const
{
    // NoIndex as the last index means there is no range, so it must be caught before the next step
    // caps it to the end of the store.
    if (!m_keepsAttributeBits || first >= GetCount() || last == NoIndex)
        return false;
    last = std::min(last, GetCount() - 1);
    return excluded ? m_exceptions.HasAttributeInRange(first, last)
                    : m_exceptions.HasNonExcludedInRange(first, last);
}

void ZComputedStorageBase::SaveExceptions(QDomElement& element)
{
    if (m_exceptions.IsEmpty())
        return;
    QDomElement child = CreateChildElement(element, kExceptionsElement);
    m_exceptions.Save(child);
}

void ZComputedStorageBase::LoadExceptions(const QDomElement& element)
{
    // No child element is written for an empty list, so a missing one means no exceptions, and
    // records held from before must go.
    const QDomElement child = element.firstChildElement(kExceptionsElement);
    if (child.isNull())
        m_exceptions.Clear();
    else
        m_exceptions.Load(child);
}
