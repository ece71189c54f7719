/*
 * Strings a data set's segments into one run of absolute indexes and answers reads across them.
 * Renumber places each segment right after the samples of those before it; appending, assigning,
 * swapping and removing call it, and after a segment's count changes it has to run before the
 * indexes of later segments are used. Block reads cut the wanted range to the caller's limit, then
 * ReadAcross hands each segment its share. Raw records can go in two steps: FindRawPieces checks
 * and lists the pieces, WriteRawPiece encodes them, and the segments must not change in between.
 * Empty segments may stand in the list and take no index. Nothing here takes a lock.
 */
#include "DataStore/DataSet/ZDataSegmentList.h"

#include "DataStore/DataSet/ZDataSegment.h"
#include "DataStore/DataSet/ZStreamBlockScanner.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZDataCache.h"
#include "Foundation/Numerics/NumericUtilities.h"

#include <algorithm>
#include <cmath>
#include <limits>

using ZData::DataError;

namespace {




// Whether a numeric store holds the values [first, first + count), as a
// block read of them would find.
DataError CheckRecords(const IDataStorage& store, uint32_t first, uint32_t count)
{
    // Compares by subtraction because first + count could wrap at 32 bits; the first test keeps
    // the subtraction from going below zero. With 10 values, first 8 and count 3 leave 2 < 3, so
    // the answer is InvalidIndex.
    return first < store.GetCount() && store.GetCount() - first >= count ? DataError::NoError
                                                                         : DataError::InvalidIndex;
}

// Raw records of count values from a numeric store (checked by CheckRecords),
// without the store's offset.
void WriteRecords(const IDataStorage& store, uint32_t first, uint32_t count, char* records)
{
    // The cast is unchecked: callers must have established with IsNumeric that the store is a
    // numeric one.
    const auto& numeric = static_cast<const ZDataCache&>(store);
    // The offset into the records is computed in 64 bits, since position times record size can
    // exceed 32 bits.
    ZSampleBlockCodec::EncodeStoredRecords(numeric.GetRecords() + uint64_t(first) * ZDataValue::RecordSize,
                                           count, numeric.GetOffset(), records);
}

// Checks first and sizes the array afterwards, so on an error records keeps what it held.
DataError ReadRecords(const IDataStorage& store, uint32_t first, uint32_t count, QByteArray& records)
{
    const DataError error = CheckRecords(store, first, count);
    if (Failed(error))
        return error;
    // Room for one column, the same size WriteRawPiece steps over between its two columns.
    records.resize(int(ZSampleBlockCodec::PieceRecordBytes(count, false)));
    WriteRecords(store, first, count, records.data());
    return DataError::NoError;
}

// Reads [first, last] (below limit, first not past it) segment by segment:
// readSegment(segment, index, wanted) reads up to wanted values from index on
// and sets wanted to the number read. count becomes the number read.
template <class Read>
DataError ReadAcross(const ZDataSegmentList& list, uint32_t first, uint32_t last, uint32_t& count,
                     Read readSegment)
{
    // The segments of InRange, walked in place: a tiled read comes here once
    // a tile, and a list of them would cost an allocation each time.
    if (last < first || last == ZDataSegmentList::NoIndex)
        return DataError::InvalidIndex;
    // When no segment holds first, the walk ends here, found stays false and the answer is
    // InvalidIndex with count untouched.
    auto it = list.begin();
    while (it != list.end() && !(*it)->Contains(first))
        ++it;
    bool found = false;
    // Cannot wrap to 0: last is below NoIndex, so even a range starting at 0 has at most
    // 0xFFFFFFFF values.
    uint32_t remaining = last - first + 1;
    uint32_t index = first;
    for (; it != list.end(); ++it) {
        const ZDataSegment& segment = **it;
        // An empty segment takes no indexes: a range steps over it.
        if (segment.GetCount() != 0) {
            // count still holds the caller's wish until the first segment that takes part; from
            // then on it adds up what was read.
            if (!found) {
                found = true;
                count = 0;
            }
            if (remaining == 0)
                break;
            // Each segment is asked for all that remains and cuts it at its own end. With two
            // segments of 5 samples and the range 3 to 6, the first is asked for 4 and gives 2,
            // the second is asked for the other 2 from index 5.
            uint32_t wanted = remaining;
            const DataError error = readSegment(segment, index, wanted);
            if (Failed(error))
                return error;
            count += wanted;
            remaining -= wanted;
            index += wanted;
        }
        if (segment.Contains(last))
            break;
    }
    return found ? DataError::NoError : DataError::InvalidIndex;
}

// The last index of a read of count values from first on, below limit.
uint32_t LastOfRead(uint32_t first, uint32_t count, uint32_t limit)
{
    // Summed in 64 bits so that a huge count cannot wrap. first 8, count 5 and limit 10 give
    // min(12, 9) = 9. count and limit must not be 0, which callers rule out beforehand; the result
    // then stays below NoIndex, as ReadAcross requires.
    return uint32_t(std::min<uint64_t>(uint64_t(first) + count - 1, limit - 1));
}

} // namespace

// An empty list is a valid state: lookups answer null and reads report an error.
ZDataSegmentList::ZDataSegmentList() = default;

// The list owns its segments, so pointers handed out by Find, InRange or FindRawPieces end with
// it.
ZDataSegmentList::~ZDataSegmentList() = default;

// ---- the list ---------------------------------------------------------------

IDataStorage* ZDataSegmentList::GetFirstStore(bool independent) const
{
    // Null stands for two cases, an empty list and a first segment without that store, so callers
    // need only one test.
    const ZDataSegment* first = GetFirst();
    return first ? first->GetStorage(independent) : nullptr;
}

// The segment must not be null, because Renumber dereferences every entry.
void ZDataSegmentList::Append(std::unique_ptr<ZDataSegment> segment)
{
    m_segments.push_back(std::move(segment));
    Renumber();
}

// Deletes the segments held so far and places the new ones from 0 on, whatever base indexes they
// came with.
void ZDataSegmentList::Assign(Segments segments)
{
    m_segments = std::move(segments);
    Renumber();
}

ZDataSegmentList::Segments ZDataSegmentList::TakeAll()
{
    Segments taken = std::move(m_segments);
    // A moved-from container is only promised to be valid, so it is cleared to make the list
    // certainly empty. The segments taken keep their base indexes.
    m_segments.clear();
    return taken;
}

// Exchanges the last segment and hands the former one to the caller, null when the list was empty.
// The one handed back is outside the list when Renumber runs and so keeps its old base index.
std::unique_ptr<ZDataSegment> ZDataSegmentList::SwapReceiving(std::unique_ptr<ZDataSegment> segment)
{
    if (m_segments.empty()) {
        Append(std::move(segment));
        return nullptr;
    }
    m_segments.back().swap(segment);
    Renumber();
    return segment;
}

void ZDataSegmentList::ClearAll()
{
    // The last segment object survives, so a list that had segments still has one to append to
    // after clearing.
    if (m_segments.size() > 1)
        m_segments.erase(m_segments.begin(), m_segments.end() - 1);
    if (!m_segments.empty()) {
        m_segments.back()->ClearStorage();
        // Its old base counted the samples of the segments just erased; as the only segment it
        // starts at 0.
        m_segments.back()->SetBaseIndex(0);
    }
}

// Matches by address and deletes the segment, so after true the caller's pointer must not be used.
// The segments behind it move down by its count.
bool ZDataSegmentList::Remove(const ZDataSegment* segment)
{
    for (auto it = m_segments.begin(); it != m_segments.end(); ++it) {
        if (it->get() == segment) {
            m_segments.erase(it);
            Renumber();
            return true;
        }
    }
    return false;
}

void ZDataSegmentList::RemoveEmpty()
{
    // Stops before the last segment, which stays even when empty. i does not advance after an
    // erase, because the next segment has slid into the same place.
    for (size_t i = 0; i + 1 < m_segments.size();) {
        if (m_segments[i]->GetCount() == 0)
            m_segments.erase(m_segments.begin() + long(i));
        else
            ++i;
    }
    Renumber();
}

// Needs no Renumber: segments without samples at the end do not affect the base of any other. One
// segment is kept even if it is empty.
void ZDataSegmentList::DropTrailingEmpty()
{
    while (m_segments.size() > 1 && m_segments.back()->GetCount() == 0)
        m_segments.pop_back();
}

void ZDataSegmentList::Renumber()
{
    // Counts 3, 0 and 5 give the bases 0, 3 and 3: an empty segment shares its base with the one
    // behind it. The sum is kept in 64 bits so that a segment starting at NoIndex or later becomes
    // unplaced instead of wrapping to a low index.
    uint64_t start = 0;
    for (const auto& segment : m_segments) {
        segment->SetBaseIndex(start >= NoIndex ? NoIndex : uint32_t(start));
        start += segment->GetCount();
    }
}

// ---- finding -------------------------------------------------------------------

uint32_t ZDataSegmentList::CountSamples() const
{
    // Adds in 64 bits and caps the result, so an oversized total does not wrap to a small one.
    uint64_t count = 0;
    for (const auto& segment : m_segments)
        count += segment->GetCount();
    return count > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(count);
}

ZDataSegment* ZDataSegmentList::Find(uint32_t index) const
{
    if (index == NoIndex)
        return nullptr;
    for (const auto& segment : m_segments)
        if (segment->Contains(index))
            return segment.get();
    return nullptr;
}

// The range may run past the last sample, where it simply ends, but first must lie in a segment or
// the result is empty. The pointers are borrowed from the list.
QList<ZDataSegment*> ZDataSegmentList::InRange(uint32_t first, uint32_t last) const
{
    QList<ZDataSegment*> found;
    if (last < first || last == NoIndex)
        return found;
    auto it = m_segments.cbegin();
    while (it != m_segments.cend() && !(*it)->Contains(first))
        ++it;
    for (; it != m_segments.cend(); ++it) {
        // An empty segment takes no indexes: a range steps over it.
        if ((*it)->GetCount() != 0)
            found.append(it->get());
        if ((*it)->Contains(last))
            break;
    }
    return found;
}

// On a boundary the segment that starts there wins: with 0 to 4 and 5 to 9, index 5 goes in front
// of the second segment's first sample. An index that no segment holds, such as the one just past
// the end, goes to the receiving segment.
ZDataSegment* ZDataSegmentList::ForInsert(uint32_t index) const
{
    ZDataSegment* segment = Find(index);
    return segment ? segment : GetReceiving();
}

// Of an empty segment and its successor with the same base, the earlier one is found. NoIndex as
// base finds the first segment that is not placed.
ZDataSegment* ZDataSegmentList::FindByBase(uint32_t base) const
{
    for (const auto& segment : m_segments)
        if (segment->GetBaseIndex() == base)
            return segment.get();
    return nullptr;
}

// Bases rise along the list, so the first hit from the back is the nearest. The segment found need
// not contain the index, which may lie past its end; among segments sharing a base the last one
// wins.
ZDataSegment* ZDataSegmentList::FindPlacedAtOrBefore(uint32_t index) const
{
    for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it)
        if ((*it)->GetBaseIndex() != NoIndex && (*it)->GetBaseIndex() <= index)
            return it->get();
    return nullptr;
}

// ---- what the segments hold ----------------------------------------------

bool ZDataSegmentList::HasUniformSpacing(bool independent) const
{
    const IDataStorage* firstStore = GetFirstStore(independent);
    if (!firstStore || !firstStore->IsEvenlySpaced())
        return false;
    // Later segments, empty ones included, are compared by spacing only; where each of them starts
    // is not looked at.
    const double spacing = firstStore->GetSpacing();
    for (size_t i = 1; i < m_segments.size(); ++i) {
        const IDataStorage* store = m_segments[i]->GetStorage(independent);
        // Exact comparison on purpose: only identical spacings make one grid.
        if (!store || store->GetSpacing() != spacing)
            return false;
    }
    return true;
}

double ZDataSegmentList::GetSpacing(bool independent) const
{
    // 0.0 means that there is no common spacing, so callers have to test for it before dividing.
    return HasUniformSpacing(independent) ? GetFirstStore(independent)->GetSpacing() : 0.0;
}

// Relies on each store's own answer for the order inside it and compares only the values on either
// side of a boundary, so the cost grows with the segments, not the samples.
bool ZDataSegmentList::IsDependentStrictlyIncreasing() const
{
    ZDataValue previousLast;
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const ZDataSegment& segment = *m_segments[i];
        IDataStorage* store = segment.GetDependentStorage();
        const bool last = i + 1 == m_segments.size();
        // An empty last segment behind others holds nothing that could break the order, so its
        // store is not asked.
        if (i > 0 && last && store && store->GetCount() == 0)
            return true;
        if (!store || !store->IsStrictlyIncreasing())
            return false;
        if (store->GetCount() == 0)
            continue;
        // Values must rise across the boundary as well: 1, 2 followed by 2, 3 is not strictly
        // increasing, though each store is.
        if (i > 0) {
            ZDataValue first;
            if (Failed(segment.GetDependentValue(segment.GetBaseIndex(), first)) || !(first > previousLast))
                return false;
        }
        if (Failed(segment.GetDependentValue(segment.GetEndIndex(), previousLast)))
            return false;
    }
    return true;
}

bool ZDataSegmentList::HasExcluded() const
{
    for (const auto& segment : m_segments)
        if (segment->HasExcluded())
            return true;
    return false;
}

bool ZDataSegmentList::HasMarkedDataIn(uint32_t first, uint32_t last, bool excluded) const
{
    // The range goes to each segment unclipped, since the segments clip it themselves. The first
    // hit ends the search.
    for (ZDataSegment* segment : InRange(first, last))
        if (excluded ? segment->HasExcludedInRange(first, last) : segment->HasIncludedInRange(first, last))
            return true;
    return false;
}

uint32_t ZDataSegmentList::CountAccepted() const
{
    uint64_t accepted = 0;
    for (const auto& segment : m_segments) {
        IDataStorage* store = segment->GetDependentStorage();
        const uint32_t count = store ? store->GetAcceptedCount() : 0;
        accepted += count;
        if (count == 0)
            break;
    }
    // Capped at NoIndex so that the 64-bit sum does not wrap when narrowed.
    return uint32_t(std::min<uint64_t>(accepted, NoIndex));
}

// Walks back from the end until a segment has an accepted sample. With counts 4, 3, 2 and accepted
// counts 4, 1, 0 the tail is 2 + 2 = 4, and the first segment is not reached. Empty segments add
// nothing and do not stop the walk.
uint32_t ZDataSegmentList::CountProvisionalTail() const
{
    uint64_t tail = 0;
    for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it) {
        IDataStorage* store = (*it)->GetDependentStorage();
        const uint32_t count = (*it)->GetCount();
        // Limited to the count so that the subtraction below cannot wrap.
        const uint32_t accepted = store ? std::min(store->GetAcceptedCount(), count) : count;
        tail += count - accepted;
        if (accepted > 0)
            break;
    }
    return uint32_t(std::min<uint64_t>(tail, 0xFFFFFFFFu));
}

// ---- reads ----------------------------------------------------------------------

DataError ZDataSegmentList::ReadValue(uint32_t index, uint32_t limit, ZDataValue& value,
                                      bool independent) const
{
    // Cleared first, so a failed read does not leave the caller with an older value.
    value.Clear();
    const ZDataSegment* segment = index < limit ? Find(index) : nullptr;
    if (!segment)
        return DataError::InvalidIndex;
    return independent ? segment->GetIndependentValue(index, value)
                       : segment->GetDependentValue(index, value);
}

// Unlike ReadValue it takes no limit and asks the store itself by local position.
DataError ZDataSegmentList::ReadValueInAnyStore(uint32_t index, ZDataValue& value, bool independent) const
{
    value.Clear();
    for (const auto& segment : m_segments) {
        const uint32_t base = segment->GetBaseIndex();
        // Bases rise along the list, so a base above the index means that no later segment can
        // hold it. Past this test index - base cannot wrap.
        if (base == NoIndex || index < base)
            break;
        const uint32_t count = segment->GetCount();
        if (index - base < count) {
            IDataStorage* store = segment->GetStorage(independent);
            return store ? store->GetValue(index - base, value) : DataError::UnitializedStorage;
        }
    }
    return DataError::InvalidIndex;
}

DataError ZDataSegmentList::ReadBlock(uint32_t first, uint32_t limit, uint32_t& count,
                                      QVector<ZDataValue>& values, bool independent) const
{
    if (count == 0 || first >= limit) {
        values.clear();
        return count == 0 ? DataError::NoError : DataError::InvalidIndex;
    }
    // Never deliver beyond the limit, even when one segment holds more. Every
    // segment reads straight into the caller's vector, whose room is reused
    // from call to call.
    values.resize(int(LastOfRead(first, count, limit) - first + 1));
    const DataError error = ReadBlockInto(first, limit, count, values.data(), independent);
    if (Failed(error)) {
        values.clear();
        return error;
    }
    // The range can end at the last sample before it reaches the limit; the vector then shrinks to
    // what was read.
    values.resize(int(count));
    return DataError::NoError;
}

// destination needs room for the smaller of count and limit - first values.
DataError ZDataSegmentList::ReadBlockInto(uint32_t first, uint32_t limit, uint32_t& count,
                                          ZDataValue* destination, bool independent) const
{
    if (count == 0)
        return DataError::NoError;
    if (first >= limit) {
        count = 0;
        return DataError::InvalidIndex;
    }
    const uint32_t last = LastOfRead(first, count, limit);
    const DataError error =
        ReadAcross(*this, first, last, count, [&](const ZDataSegment& segment, uint32_t index, uint32_t& n) {
            // Placed by absolute index, so the pieces of neighbouring segments join without gaps.
            ZDataValue* at = destination + (index - first);
            return independent ? segment.ReadIndependentValuesInto(index, n, at)
                               : segment.ReadDependentValuesInto(index, n, at);
        });
    // An earlier segment may already have written its piece; a count of 0 tells the caller to use
    // none of it.
    if (Failed(error))
        count = 0;
    return error;
}

DataError ZDataSegmentList::ReadDependentSplitInto(uint32_t first, uint32_t limit, uint32_t& count,
                                                   double* values, uint32_t* flags, bool& plain) const
{
    plain = false;
    if (count == 0)
        return DataError::NoError;
    if (first >= limit) {
        count = 0;
        return DataError::InvalidIndex;
    }
    // Gathered apart from the output, so plain stays false on every path that fails or reads
    // nothing. One piece that is not plain makes the whole read not plain.
    bool allPlain = true;
    const DataError error = ReadAcross(*this, first, LastOfRead(first, count, limit), count,
                                       [&](const ZDataSegment& segment, uint32_t index, uint32_t& n) {
                                           const uint32_t at = index - first;
                                           bool piecePlain = false;
                                           const DataError read = segment.ReadDependentSplitInto(
                                               index, n, values + at, flags + at, piecePlain);
                                           if (Failed(read))
                                               return read;
                                           // Every store writes each piece's flags words.
                                           allPlain = allPlain && piecePlain;
                                           return read;
                                       });
    if (Failed(error)) {
        count = 0;
        return error;
    }
    plain = allPlain;
    return error;
}

DataError ZDataSegmentList::ReadStrings(uint32_t first, uint32_t limit, uint32_t& count,
                                        QVector<ZStringValue>& values) const
{
    values.clear();
    if (count == 0)
        return DataError::NoError;
    if (first >= limit)
        return DataError::InvalidIndex;
    // Strings pass through this vector, and only a piece read without error is added to values.
    QVector<ZStringValue> block;
    return ReadAcross(*this, first, LastOfRead(first, count, limit), count,
                      [&](const ZDataSegment& segment, uint32_t index, uint32_t& n) {
                          const DataError error = segment.GetDependentStringValues(index, n, block);
                          if (!Failed(error))
                              values += block;
                          return error;
                      });
}

// Steps over empty segments at the end. With no samples at all, value is left as it was.
DataError ZDataSegmentList::ReadNewestDependent(ZDataValue& value) const
{
    for (auto it = m_segments.crbegin(); it != m_segments.crend(); ++it)
        if ((*it)->GetCount() != 0)
            return (*it)->GetDependentValue((*it)->GetEndIndex(), value);
    return DataError::ValueNotFound;
}

// Searches the stores in list order. A hit at or past limit does not count and the search goes on;
// index is written only together with a segment.
const ZDataSegment* ZDataSegmentList::FindStoredIndependent(const ZDataValue& x, uint32_t limit,
                                                            uint32_t& index) const
{
    for (const auto& segment : m_segments) {
        IDataStorage* store = segment->GetIndependentStorage();
        if (!store || segment->GetBaseIndex() == NoIndex)
            continue;
        const uint32_t local = store->FindValue(x);
        if (local == NoIndex)
            continue;
        const uint64_t global = uint64_t(segment->GetBaseIndex()) + local;
        if (global < limit) {
            index = uint32_t(global);
            return segment.get();
        }
    }
    return nullptr;
}

DataError ZDataSegmentList::ReadAtValue(const ZDataValue& x, uint32_t limit, uint32_t& index,
                                        ZDataValue& value) const
{
    index = NoIndex;
    value.Clear();
    if (m_segments.empty())
        return DataError::ValueNotFound;
    IDataStorage* firstStore = GetFirstStore(true);
    if (firstStore && firstStore->IsEvenlySpaced()) {
        // The first segment starts at 0, so a position on its grid is also an absolute index, even
        // where it lies past that segment's own samples. Find then gives the segment that really
        // holds it.
        const uint32_t found = firstStore->FindValueAnywhere(x);
        const ZDataSegment* holder = found == NoIndex || found >= limit ? nullptr : Find(found);
        if (!holder)
            return DataError::ValueNotFound;
        index = found;
        return holder->GetDependentValue(found, value);
    }
    const ZDataSegment* holder = FindStoredIndependent(x, limit, index);
    return holder ? holder->GetDependentValue(index, value) : DataError::ValueNotFound;
}

uint32_t ZDataSegmentList::FindIndexOfTime(const ZDataValue& x, uint32_t visible) const
{
    const IDataStorage* store = GetFirstStore(true);
    const double spacing = store ? store->GetSpacing() : 0.0;
    if (spacing != 0.0) {
        ZDataValue start;
        if (Failed(ReadValue(0, visible, start, true)) || !(x >= start))
            return NoIndex;
        // Takes the nearest grid step: start 10, spacing 2 and x 15.2 give 2.6, so index 3. The
        // result may lie past the last sample held.
        const double steps = std::round((x.ToDouble() - start.ToDouble()) / spacing);
        // The negated test also catches NaN, and the upper bound keeps the conversion to uint32_t
        // defined.
        if (!(steps >= 0.0) || steps >= double(NoIndex))
            return NoIndex;
        return uint32_t(steps);
    }
    if (m_segments.empty() || visible == 0)
        return NoIndex;
    // Segment by segment: the one whose last time is not below x holds the
    // answer, found by the store's own binary search; past every segment the
    // answer is the last sample, before the first none.
    uint32_t lastBefore = NoIndex;
    ZDataValue last;
    for (const auto& segment : m_segments) {
        IDataStorage* store = segment->GetIndependentStorage();
        const uint32_t count = segment->GetCount();
        if (count == 0 || !store || segment->GetBaseIndex() == NoIndex)
            continue;
        const uint32_t base = segment->GetBaseIndex();
        if (Failed(store->GetValue(count - 1, last)))
            return NoIndex;
        // Times 1, 2, 3 in one segment and 5, 6 in the next: x = 4 passes the first, leaving
        // lastBefore at 2, and gets position 0 in the second, so the answer is 2. x = 5.5 gets
        // position 1 there, so the answer is 3 + 1 - 1 = 3.
        if (last < x) {
            lastBefore = base + count - 1;
            continue;
        }
        bool found = false;
        const uint32_t position = store->FindAscendingPosition(x, found);
        if (found)
            return base + position;
        return position == 0 ? lastBefore : base + std::min(position, count) - 1;
    }
    return lastBefore;
}

DataError ZDataSegmentList::ReadRawRecords(uint32_t first, uint32_t count, uint32_t provisional,
                                           bool withIndependent, QByteArray& independentRecords,
                                           QByteArray& dependentRecords) const
{
    independentRecords.clear();
    dependentRecords.clear();
    if (count == 0)
        return DataError::NoError;
    const uint32_t full = CountSamples();
    if (first >= full)
        return DataError::InvalidIndex;
    // The accepted samples of the range always travel; of the provisional
    // samples at the end, only as many as the caller asked for.
    const uint32_t tail = std::min(CountProvisionalTail(), full);
    // Of 10 samples with a provisional tail of 3, a caller asking for 1 provisional sample can
    // read 10 - 3 + 1 = 8.
    const uint32_t travelling = full - tail + std::min(provisional, tail);
    if (first >= travelling)
        return DataError::InvalidIndex;
    const uint32_t last = LastOfRead(first, count, travelling);
    const QList<ZDataSegment*> segments = InRange(first, last);
    if (segments.isEmpty())
        return DataError::InvalidIndex;
    // One call serves one segment only; a range that crosses a boundary has to go through
    // FindRawPieces.
    if (segments.size() > 1)
        return DataError::InvalidOperation;
    const ZDataSegment& segment = *segments.front();
    IDataStorage* dependent = segment.GetDependentStorage();
    IDataStorage* independent = segment.GetIndependentStorage();
    // These checks must come before ReadRecords, which ends in an unchecked cast to the numeric
    // store.
    if (!IDataStorage::IsNumeric(dependent))
        return DataError::InvalidIndex;
    if (withIndependent && !IDataStorage::IsNumeric(independent))
        return DataError::InvalidOperation;
    const uint32_t n = last - first + 1;
    const uint32_t local = first - segment.GetBaseIndex();
    DataError error =
        withIndependent ? ReadRecords(*independent, local, n, independentRecords) : DataError::NoError;
    if (!Failed(error))
        error = ReadRecords(*dependent, local, n, dependentRecords);
    // The independent column may already be filled when the dependent one fails; both are cleared
    // so that one never arrives without the other.
    if (Failed(error)) {
        independentRecords.clear();
        dependentRecords.clear();
    }
    return error;
}

// Adds to pieces without clearing it, and pieces found before an error stay in it. A range past
// the end is refused, not shortened as in ReadRawRecords.
DataError ZDataSegmentList::FindRawPieces(uint32_t first, uint32_t count, bool withIndependent,
                                          RawPieces& pieces) const
{
    if (count == 0)
        return DataError::NoError;
    const uint32_t full = CountSamples();
    // The 64-bit sum also guarantees that the 32-bit one for last below does not wrap.
    if (first >= full || uint64_t(first) + count > full)
        return DataError::InvalidIndex;
    const uint32_t last = first + count - 1;
    for (const auto& owned : m_segments) {
        const ZDataSegment* segment = owned.get();
        // Empty segments take no index; one not placed yet has NoIndex as its base.
        if (segment->GetCount() == 0 || segment->GetBaseIndex() > last || segment->GetEndIndex() < first)
            continue;
        RawPiece piece;
        // Clips the range to the segment: with 0 to 4 and 5 to 9, first 3 and count 4 give the
        // pieces 3 to 4 and 5 to 6, of 2 samples each.
        piece.first = std::max(first, segment->GetBaseIndex());
        piece.count = std::min(last, segment->GetEndIndex()) - piece.first + 1;
        piece.segment = segment;
        const IDataStorage* dependent = segment->GetDependentStorage();
        const IDataStorage* independent = segment->GetIndependentStorage();
        if (!IDataStorage::IsNumeric(dependent))
            return DataError::InvalidIndex;
        if (withIndependent && !IDataStorage::IsNumeric(independent))
            return DataError::InvalidOperation;
        const uint32_t local = piece.first - segment->GetBaseIndex();
        // Every piece is checked now because WriteRawPiece has no way to report an error.
        DataError error =
            withIndependent ? CheckRecords(*independent, local, piece.count) : DataError::NoError;
        if (!Failed(error))
            error = CheckRecords(*dependent, local, piece.count);
        if (Failed(error))
            return error;
        pieces.append(piece);
    }
    return DataError::NoError;
}

// The piece must come from FindRawPieces called with the same withIndependent. records needs room
// for one column, or for two when the independent values go in front of the dependent ones.
void ZDataSegmentList::WriteRawPiece(const RawPiece& piece, bool withIndependent, char* records) const
{
    const ZDataSegment& segment = *piece.segment;
    const uint32_t local = piece.first - segment.GetBaseIndex();
    if (withIndependent) {
        WriteRecords(*segment.GetIndependentStorage(), local, piece.count, records);
        records += ZSampleBlockCodec::PieceRecordBytes(piece.count, false);
    }
    WriteRecords(*segment.GetDependentStorage(), local, piece.count, records);
}

// Looks only at the first segment, whose positions equal absolute indexes because it starts at 0.
uint32_t ZDataSegmentList::FindFirstTimePast(double x) const
{
    IDataStorage* store = GetFirstStore(true);
    if (!store || !store->IsStrictlyIncreasing())
        return NoIndex;
    const uint32_t found = store->FindIndex(ZDataValue(x), true, true);
    ZDataValue value;
    if (found == NoIndex || Failed(store->GetValue(found, value)))
        return NoIndex;
    // A value equal to x within the tolerance is not past it, so the next index is taken, which
    // can be one beyond the store's last. If the store answers position 1 holding 2.0 for x = 2.0,
    // the result is 2.
    return CompareDoubles(value.ToDouble(), x, ZStreamBlockScanner::Tolerance) == 0 ? found + 1 : found;
}

// A segment that cannot be cloned is left out, so the result can be shorter than the list. The
// copies are not placed until a list numbers them, as Assign does.
ZDataSegmentList::Segments ZDataSegmentList::CloneAll() const
{
    Segments copies;
    for (const auto& segment : m_segments)
        if (std::unique_ptr<ZDataSegment> copy = segment->Clone())
            copies.push_back(std::move(copy));
    return copies;
}
