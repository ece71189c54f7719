/*
 * Keeps attribute bits of samples sparsely: a vector of records sorted by index, one per index and
 * none with zero bits, so an absent record means no attributes. Edits find their place by binary
 * search, and the range writes that can add records build them aside and put them in through
 * ReplaceSpan. The lowest and highest recorded index and the number of records with PreviewBit are
 * kept beside the vector and must match it when an edit returns. Flags words lose their low eight
 * bits on the way in.
 */
#include "DataStore/Storage/ZAttributeExceptionList.h"

#include "DataStore/Storage/IDataStorage.h"

#include "DataStore/Values/ZDataValue.h"

#include <QDomDocument>
#include <QDomElement>
#include <algorithm>

namespace {

constexpr uint32_t kAttributeMask = 0xFFFFFF00u;

const QString kExceptionRecordElement = QStringLiteral("AttributeExceptionRecord");
const QString kIndexAttribute = QStringLiteral("AttributeExceptionIndex");
const QString kBitsAttribute = QStringLiteral("AttributeExceptionAttributes");

uint32_t ReadUnsigned(const QDomElement& element, const QString& name)
{
    bool ok = false;
    const uint32_t value = element.attribute(name).toUInt(&ok);
    return ok ? value : 0;
}

// Appends a run to the list, or extends the open run when index follows it.
void AddToRun(AttributeRangeChange& open, bool& isOpen, uint32_t index, int32_t type,
              QVector<AttributeRangeChange>& changes)
{
    // Indexes 3, 4 and 7 give the runs 3 to 4 and 7 to 7. The kind is not compared, so one open
    // run must be fed with one kind, and the caller appends the run still open at the end.
    if (isOpen && open.last + 1 == index) {
        open.last = index;
        return;
    }
    if (isOpen)
        changes.append(open);
    open = AttributeRangeChange{type, index, index};
    isOpen = true;
}

} // namespace

void ZAttributeExceptionList::Clear()
{
    m_records.clear();
    m_first = m_last = NoIndex;
    m_previewCount = 0;
}

// The index is 64 bits wide so that callers can pass last + 1 as the end of a range without
// wrapping to 0 at 0xFFFFFFFF.
ZAttributeExceptionList::ConstIterator ZAttributeExceptionList::LowerBound(uint64_t index) const
{
    return std::lower_bound(m_records.begin(), m_records.end(), index,
                            [](const Record& r, uint64_t i) { return r.index < i; });
}

ZAttributeExceptionList::Iterator ZAttributeExceptionList::LowerBound(uint64_t index)
{
    return std::lower_bound(m_records.begin(), m_records.end(), index,
                            [](const Record& r, uint64_t i) { return r.index < i; });
}

// Tests against the outer bounds only. With records at 5 and 9, the range 6 to 7 is not reported
// as a miss although it holds none, so callers still search after a false.
bool ZAttributeExceptionList::MissesRecordedRange(uint32_t first, uint32_t last) const
{
    return m_records.empty() || last < m_first || first > m_last;
}

// Reads the bounds from the ends of the vector, so the records must be sorted by now. The preview
// count is reset only when the list is empty; otherwise the caller keeps it right.
void ZAttributeExceptionList::RenewBounds()
{
    if (m_records.empty()) {
        m_first = m_last = NoIndex;
        m_previewCount = 0;
    } else {
        m_first = m_records.front().index;
        m_last = m_records.back().index;
    }
}

void ZAttributeExceptionList::RecountPreview()
{
    m_previewCount = static_cast<uint32_t>(std::count_if(
        m_records.begin(), m_records.end(), [](const Record& r) { return r.bits & PreviewBit; }));
}

// Keeps the preview count by taking off the old records and adding the new. The replacement must
// be sorted, free of zero bits and within the index range that the span stands for, since nothing
// is sorted afterwards. The caller's iterators must not be used after the call.
void ZAttributeExceptionList::ReplaceSpan(Iterator from, Iterator to, const std::vector<Record>& replacement)
{
    for (auto it = from; it != to; ++it)
        if (it->bits & PreviewBit)
            --m_previewCount;
    for (const Record& r : replacement)
        if (r.bits & PreviewBit)
            ++m_previewCount;
    const auto oldSize = to - from;
    const auto newSize = static_cast<std::ptrdiff_t>(replacement.size());
    if (oldSize == newSize) {
        std::copy(replacement.begin(), replacement.end(), from);
    } else {
        const auto at = m_records.erase(from, to);
        m_records.insert(at, replacement.begin(), replacement.end());
    }
    RenewBounds();
}

uint32_t ZAttributeExceptionList::GetBitsAtIndex(uint32_t index) const
{
    if (MissesRecordedRange(index, index))
        return 0;
    const auto it = LowerBound(index);
    return (it != m_records.end() && it->index == index) ? it->bits : 0;
}

// Replaces the bits of the index rather than adding to them; a flags word without attribute bits
// removes the record.
void ZAttributeExceptionList::SetBitsAtIndex(uint32_t index, uint32_t flags)
{
    const uint32_t bits = flags & kAttributeMask;
    if (index == NoIndex)
        return;
    if (m_records.empty() || index > m_last) {
        if (bits == 0)
            return;
        m_records.push_back({index, bits});
        if (bits & PreviewBit)
            ++m_previewCount;
        RenewBounds();
        return;
    }
    const auto it = LowerBound(index);
    if (it != m_records.end() && it->index == index) {
        if (it->bits & PreviewBit)
            --m_previewCount;
        if (bits == 0) {
            m_records.erase(it);
        } else {
            it->bits = bits;
            if (bits & PreviewBit)
                ++m_previewCount;
        }
    } else if (bits != 0) {
        m_records.insert(it, {index, bits});
        if (bits & PreviewBit)
            ++m_previewCount;
    }
    RenewBounds();
}

// The flags describe the whole span, so a zero entry removes what was recorded: start 10 with
// attributes on the first and third of three words leaves records at 10 and 12 and none at 11.
void ZAttributeExceptionList::UpdateFromFlags(uint32_t start, const uint32_t* flags, uint32_t count)
{
    if (count == 0)
        return;
    // Indices past the largest one cannot be addressed: such values are not recorded.
    const uint64_t last = std::min<uint64_t>(uint64_t(start) + count - 1, IDataStorage::kLargestIndex);
    if (start > last)
        return;
    std::vector<Record> replacement;
    for (uint64_t i = start; i <= last; ++i) {
        const uint32_t bits = flags[i - start] & kAttributeMask;
        if (bits != 0)
            replacement.push_back({static_cast<uint32_t>(i), bits});
    }
    ReplaceSpan(LowerBound(start), LowerBound(last + 1), replacement);
}

// Flags without attribute bits leave the replacement empty, so the call clears the range.
void ZAttributeExceptionList::SetAttributesInRange(uint32_t first, uint32_t last, uint32_t flags)
{
    if (last < first)
        return;
    const uint64_t end = std::min<uint64_t>(last, IDataStorage::kLargestIndex);
    const uint32_t bits = flags & kAttributeMask;
    std::vector<Record> replacement;
    if (bits != 0) {
        replacement.reserve(end - first + 1);
        for (uint64_t i = first; i <= end; ++i)
            replacement.push_back({static_cast<uint32_t>(i), bits});
    }
    ReplaceSpan(LowerBound(first), LowerBound(end + 1), replacement);
}

// Moves the records at and after index up by count: records 3, 7 and 9 with index 7 and count 2
// become 3, 9 and 11.
void ZAttributeExceptionList::ShiftIndexes(uint32_t index, uint32_t count)
{
    if (m_records.empty() || count == 0)
        return;
    auto it = LowerBound(index);
    for (auto r = it; r != m_records.end(); ++r) {
        const uint64_t moved = uint64_t(r->index) + count;
        // The records ascend, so once one passes the largest index the ones behind it do too and
        // are dropped with it.
        if (moved > IDataStorage::kLargestIndex) {
            m_records.erase(r, m_records.end());
            break;
        }
        r->index = static_cast<uint32_t>(moved);
    }
    RenewBounds();
    RecountPreview();
}

void ZAttributeExceptionList::DeleteRange(uint32_t first, uint32_t last)
{
    // A range before the first record is not skipped: it removes no record, yet the later indexes
    // still move down.
    if (m_records.empty() || first > m_last || last < first)
        return;
    // Deleting 4 to 6 takes out three indexes, so records 2, 5 and 8 become 2 and 5.
    const uint64_t removed = uint64_t(last) - first + 1;
    auto from = LowerBound(first);
    auto to = LowerBound(uint64_t(last) + 1);
    auto after = m_records.erase(from, to);
    for (auto r = after; r != m_records.end(); ++r)
        r->index = static_cast<uint32_t>(r->index - removed);
    RenewBounds();
    RecountPreview();
}

void ZAttributeExceptionList::SetExclusion(uint32_t first, uint32_t last,
                                           QVector<AttributeRangeChange>& changes)
{
    if (last < first || first == NoIndex || last == NoIndex)
        return;
    const auto from = LowerBound(first);
    const auto to = LowerBound(uint64_t(last) + 1);
    std::vector<Record> replacement;
    replacement.reserve(uint64_t(last) - first + 1);
    AttributeRangeChange open;
    bool isOpen = false;
    auto old = from;
    // Walks the old records in step with the indexes so that their other bits survive. With 5
    // already excluded, the range 3 to 7 reports 3 to 4 and 6 to 7, yet gets five records.
    for (uint64_t i = first; i <= last; ++i) {
        uint32_t bits = 0;
        if (old != to && old->index == i)
            bits = (old++)->bits;
        if (!(bits & ExcludedBit))
            AddToRun(open, isOpen, static_cast<uint32_t>(i), AttributeRangeChange::BecameExcluded, changes);
        replacement.push_back({static_cast<uint32_t>(i), bits | ExcludedBit});
    }
    if (isOpen)
        changes.append(open);
    ReplaceSpan(from, to, replacement);
}

// An index without a record is not excluded, so only records are visited; gaps and records without
// ExcludedBit split the reported runs.
void ZAttributeExceptionList::ClearExclusion(uint32_t first, uint32_t last,
                                             QVector<AttributeRangeChange>& changes)
{
    if (last < first || last == NoIndex || MissesRecordedRange(first, last))
        return;
    AttributeRangeChange open;
    bool isOpen = false;
    const auto to = LowerBound(uint64_t(last) + 1);
    for (auto r = LowerBound(first); r != to; ++r) {
        if (!(r->bits & ExcludedBit))
            continue;
        r->bits &= ~ExcludedBit;
        AddToRun(open, isOpen, r->index, AttributeRangeChange::BecameIncluded, changes);
    }
    if (isOpen)
        changes.append(open);
    // Done after the loop because erasing would invalidate its iterators. The preview count stays
    // right, as a record left with zero bits had no PreviewBit.
    RemoveEmptyRecords();
}

// Looks for ExcludedBit alone; records with only other attributes do not count.
bool ZAttributeExceptionList::HasAttributeInRange(uint32_t first, uint32_t last) const
{
    if (last < first || last == NoIndex || MissesRecordedRange(first, last))
        return false;
    const auto to = LowerBound(uint64_t(last) + 1);
    return std::any_of(LowerBound(first), to, [](const Record& r) { return r.bits & ExcludedBit; });
}

bool ZAttributeExceptionList::HasNonExcludedInRange(uint32_t first, uint32_t last) const
{
    if (last < first || last == NoIndex)
        return false;
    if (MissesRecordedRange(first, last))
        return true;
    // One record per index: the range is fully excluded exactly when it holds as many
    // excluded records as indices.
    const auto to = LowerBound(uint64_t(last) + 1);
    const auto excluded =
        std::count_if(LowerBound(first), to, [](const Record& r) { return r.bits & ExcludedBit; });
    return uint64_t(excluded) < uint64_t(last) - first + 1;
}

// Clears only the first run, which ends at a gap in the indexes or at a record without PreviewBit.
// With previews at 3, 4 and 8 the call reports 3 to 4 and leaves 8 for the next one.
void ZAttributeExceptionList::ClearPreviewRun(uint32_t& first, uint32_t& last)
{
    first = last = NoIndex;
    auto r =
        std::find_if(m_records.begin(), m_records.end(), [](const Record& x) { return x.bits & PreviewBit; });
    if (r == m_records.end())
        return;
    first = r->index;
    do {
        r->bits &= ~PreviewBit;
        last = r->index;
        ++r;
    } while (r != m_records.end() && (r->bits & PreviewBit) && r->index == last + 1);
    RemoveEmptyRecords();
    RecountPreview();
}

void ZAttributeExceptionList::RemoveEmptyRecords()
{
    m_records.erase(
        std::remove_if(m_records.begin(), m_records.end(), [](const Record& r) { return r.bits == 0; }),
        m_records.end());
    RenewBounds();
}

void ZAttributeExceptionList::Save(QDomElement& element)
{
    QDomDocument document = element.ownerDocument();
    for (const Record& r : m_records) {
        QDomElement child = document.createElement(kExceptionRecordElement);
        child.setAttribute(kIndexAttribute, QString::number(r.index));
        child.setAttribute(kBitsAttribute, QString::number(r.bits));
        element.appendChild(child);
    }
}

void ZAttributeExceptionList::Load(const QDomElement& element)
{
    Clear();
    for (QDomElement child = element.firstChildElement(kExceptionRecordElement); !child.isNull();
         child = child.nextSiblingElement(kExceptionRecordElement)) {
        const uint32_t bits = ReadUnsigned(child, kBitsAttribute) & kAttributeMask;
        if (bits != 0)
            m_records.push_back({ReadUnsigned(child, kIndexAttribute), bits});
    }
    std::stable_sort(m_records.begin(), m_records.end(),
                     [](const Record& a, const Record& b) { return a.index < b.index; });
    // A document naming an index twice keeps one record carrying the bits of both.
    std::vector<Record> merged;
    // Two records for index 4 with bits 256 and 512 end as one with 768.
    for (const Record& r : m_records) {
        if (!merged.empty() && merged.back().index == r.index)
            merged.back().bits |= r.bits;
        else
            merged.push_back(r);
    }
    m_records.swap(merged);
    RenewBounds();
    RecountPreview();
}

void ZAttributeExceptionList::GetAttributesAtIndex(uint32_t index, ZDataValue& value) const
{
    value.AddAttributes(GetBitsAtIndex(index));
}

void ZAttributeExceptionList::GetAttributesForValues(uint32_t first, QVector<ZDataValue>& values) const
{
    if (m_records.empty() || values.isEmpty())
        return;
    const uint64_t last = uint64_t(first) + values.size() - 1;
    if (last < m_first || first > m_last)
        return;
    // The first value belongs to index first: with first 100, the record at 103 reaches values[3].
    for (auto r = LowerBound(first); r != m_records.end() && r->index <= last; ++r)
        values[int(r->index - first)].AddAttributes(r->bits);
}

void ZAttributeExceptionList::SetAttributesAtIndex(uint32_t index, const ZDataValue& value)
{
    SetBitsAtIndex(index, value.GetFlags());
}

// An empty vector ends at the count test of UpdateFromFlags, before the data pointer is used.
void ZAttributeExceptionList::UpdateFromValues(uint32_t start, const QVector<ZDataValue>& values)
{
    std::vector<uint32_t> flags;
    flags.reserve(values.size());
    for (const ZDataValue& value : values)
        flags.push_back(value.GetFlags());
    UpdateFromFlags(start, flags.data(), static_cast<uint32_t>(flags.size()));
}
