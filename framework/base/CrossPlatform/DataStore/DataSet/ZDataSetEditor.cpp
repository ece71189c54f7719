/*
 * Carries out the edits of a data set held as a list of segments and answers with a Change that
 * gives the error, the touched index range and the kind of change. A typical edit checks its
 * arguments, picks a segment, lets it alter its stores, then renumbers or drops empty segments and
 * updates m_replay before it reports. Counts and old values are read before the stores change,
 * because the kind of change comes from comparing them with the state afterwards. Range deletions,
 * exclusion marks and offsets can also leave a record in m_transactions, from which
 * RecoverDeletion and TakeExclusion take theirs back.
 */
#include "DataStore/DataSet/ZDataSetEditor.h"

#include "DataStore/DataSet/ZDataSegment.h"
#include "DataStore/DataSet/ZDataSegmentList.h"
#include "DataStore/DataSet/ZLiveStreamWriter.h"
#include "DataStore/DataSet/ZReplayWindow.h"
#include "DataStore/DataSet/ZStreamBlockScanner.h"
#include "DataStore/Storage/IDataStorage.h"
#include "Foundation/Process/ZExperimentUIDManager.h"

#include <QDebug>
#include <algorithm>
#include <vector>

using ZData::DataChangeType;
using ZData::DataError;

namespace {



// The text needs the placeholders %1 and %2: the first arg call fills %1 with the name of the
// error, the second fills %2 with its number. Without noquote, qDebug would print the string in
// quotation marks.
void LogDataError(const char* text, DataError error)
{
    qDebug().noquote() << QString::fromLatin1(text).arg(ZData::DataErrorToString(error)).arg(int(error));
}

// The checks of a block of dependent values from index on, before it
// reaches a store. An empty block passes (there is nothing to do); a block
// that replaces what follows it needs its independent values, and
// independent values that are there must pair with the dependent ones.
DataError CheckBlock(uint32_t index, const QVector<ZDataValue>& independent,
                     const QVector<ZDataValue>& dependent, bool optionalIndependent, bool truncate)
{
    if (dependent.isEmpty())
        return DataError::NoError;
    // With truncate the samples behind the block are removed as well, so a block of dependent
    // values alone is turned down here, before WriteBlock has changed a store.
    if (independent.isEmpty() && truncate)
        return DataError::InvalidOperation;
    // Optional independent values may be left out as a whole but not in part: with three dependent
    // values, WriteBlock accepts zero or three independent ones, while InsertBlock accepts just
    // three.
    if ((!optionalIndependent || !independent.isEmpty()) && independent.size() != dependent.size())
        return DataError::InvalidValue;
    // The last index of the block must stay below NoIndex, which is reserved to mean no sample.
    // The sum is made in 64 bits so that it cannot wrap round to a small, valid-looking index; a
    // block of 3 at index 10 is tested with 10 + 3 - 1 = 12.
    if (index == ZDataSetEditor::NoIndex ||
        uint64_t(index) + uint64_t(dependent.size()) - 1 >= ZDataSetEditor::NoIndex)
        return DataError::InvalidIndex;
    return DataError::NoError;
}

// The value, or the stop value when the value reaches it (reached tells which).
ZDataValue ClampToStop(const ZDataValue& value, double stop, bool& reached)
{
    // Reaching the stop counts the same as passing it: with a stop of 10, both 10 and 12 give 10
    // and set reached, while 9 is handed back as it is and clears it.
    reached = ZStreamBlockScanner::CompareTimes(value.ToDouble(), stop) >= 0;
    return reached ? ZDataValue(stop) : value;
}

} // namespace

ZDataSetEditor::ZDataSetEditor(ZDataSegmentList& segments, ZReplayWindow& replay)
    : m_segments(segments), m_replay(replay)
{
}

// Fills in the range and kind whatever the error is, so an edit that failed after altering some
// samples can still report where it worked. Both ends of the range are inclusive.
ZDataSetEditor::Change ZDataSetEditor::Changed(DataError error, uint32_t first, uint32_t last,
                                               DataChangeType kind)
{
    Change change;
    change.error = error;
    change.first = first;
    change.last = last;
    change.kind = kind;
    return change;
}

// Reports an error, or a success that altered nothing worth telling, and leaves the range and the
// other fields of the Change at their defaults.
ZDataSetEditor::Change ZDataSetEditor::Silent(DataError error)
{
    Change change;
    change.error = error;
    return change;
}

// ---- appends, inserts and replacements -------------------------------------

template <class Append> ZDataSetEditor::Change ZDataSetEditor::AppendToReceiving(Append append)
{
    // The shared frame of the text, block and array appends: the callable does the append, and the
    // range is worked out from the sample count before it and the end index after it. New samples
    // go behind the last one, so no base index moves and no renumbering is done here.
    ZDataSegment* segment = m_segments.GetReceiving();
    if (!segment)
        return Silent(DataError::UnitializedStorage);
    // This has to be read before the append, as it is also the index the first new sample will
    // get.
    const uint32_t before = m_segments.CountSamples();
    const DataError error = append(*segment);
    const uint32_t end = segment->GetEndIndex();
    // An end below the former count means that nothing was added. With 10 samples before and an
    // end of 12 afterwards, the range is 10 to 12; an end still at 9 gives a silent result. The
    // error is passed on either way, so a partly successful append reports the samples that did
    // arrive.
    if (end == NoIndex || end < before)
        return Silent(error);
    return Changed(error, before, end, DataChangeType::Appended);
}

ZDataSetEditor::Change ZDataSetEditor::AppendPair(const ZDataValue& independent, const ZDataValue& dependent,
                                                  double offset)
{
    // AppendToReceiving for one sample, called for every sample a sensor
    // delivers: the counts it needs come from the append itself rather than
    // from asking the stores again.
    ZDataSegment* segment = m_segments.GetReceiving();
    if (!segment)
        return Silent(DataError::UnitializedStorage);
    // With a single segment, its own former count is the count of the whole set, and the append
    // hands that back in former. With more segments the total has to be counted, and that must
    // happen before the append changes it.
    const bool alone = m_segments.GetSize() == 1;
    const uint32_t counted = alone ? 0 : m_segments.CountSamples();
    uint32_t former = 0;
    // The common case, a number and no stream offset, goes in as it is.
    const DataError error = offset == 0.0 && independent.IsRealNumber()
                                ? segment->AppendOneValuePair(independent, dependent, former)
                                : segment->AppendOneValuePair(independent + offset, dependent, former);
    const uint32_t before = alone ? former : counted;
    // A plain numeric store holds one more sample after a successful append.
    const uint32_t end = error == DataError::NoError && segment->GetNumericStore(false)
                             ? segment->EndIndexFor(former + 1)
                             : segment->GetEndIndex();
    Change change;
    change.error = error;
    // The same test as in AppendToReceiving: with no sample added the Change keeps its default
    // range and carries the error alone.
    if (end != NoIndex && end >= before) {
        change.first = before;
        change.last = end;
        change.kind = DataChangeType::Appended;
    }
    return change;
}

ZDataSetEditor::Change ZDataSetEditor::AppendText(const ZDataValue& independent,
                                                  const ZStringValue& dependent, double offset)
{
    return AppendToReceiving([&](ZDataSegment& segment) {
        return segment.AppendStringValuePair(independent + offset, dependent);
    });
}

ZDataSetEditor::Change ZDataSetEditor::AppendBlock(const QVector<ZDataValue>& independent,
                                                   const QVector<ZDataValue>& dependent, double offset)
{
    if (independent.size() != dependent.size())
        return Silent(DataError::InvalidValue);
    if (dependent.isEmpty())
        return Silent(DataError::NoError);
    // The copy is made only when there is an offset to add; without one the caller's vector goes
    // to the segment directly.
    QVector<ZDataValue> shifted;
    if (offset != 0.0) {
        shifted = independent;
        for (ZDataValue& value : shifted)
            value += offset;
    }
    return AppendToReceiving([&](ZDataSegment& segment) {
        return segment.AppendValueBlock(offset != 0.0 ? shifted : independent, dependent);
    });
}

ZDataSetEditor::Change ZDataSetEditor::AppendArrays(const ZDataValue* independent,
                                                    const ZDataValue* dependent, uint32_t count,
                                                    double offset, const ZProvisionalCounts* provisional)
{
    // An empty append is a success even with null pointers, so the count is looked at before the
    // pointers are.
    if (count == 0)
        return Silent(DataError::NoError);
    if (!independent || !dependent)
        return Silent(DataError::InvalidValue);
    // Refuses the append before a store is touched if the total would pass NoIndex. The total may
    // equal NoIndex, because the last index is one less than the count. The 64-bit sum keeps the
    // test itself from overflowing.
    if (uint64_t(m_segments.CountSamples()) + count > uint64_t(NoIndex))
        return Silent(DataError::InvalidIndex);
    // Both locals are declared outside the if because independent and provisional may point at
    // them until the append below has finished.
    std::vector<ZDataValue> shifted;
    ZProvisionalCounts counted;
    if (offset != 0.0) {
        shifted.assign(independent, independent + count);
        for (ZDataValue& value : shifted)
            value += offset;
        independent = shifted.data();
        // The shift may change the flags the writer counted: counted anew.
        if (provisional) {
            // The dependent values are not shifted, so the writer's count for them still holds. A
            // null provisional stays null, which leaves the segment without counts in both cases.
            counted.dependent = provisional->dependent;
            counted.independent =
                uint32_t(std::count_if(shifted.begin(), shifted.end(), [](const ZDataValue& v) {
                    return (v.GetFlags() & ZDataValue::ProvisionalBit) != 0;
                }));
            provisional = &counted;
        }
    }
    return AppendToReceiving([&](ZDataSegment& segment) {
        return segment.AppendValueArrays(independent, dependent, count, provisional);
    });
}

// Inserts one sample, as text when text is given and as a number otherwise. When text is null,
// dependent is dereferenced, so the caller must pass one of the two.
ZDataSetEditor::Change ZDataSetEditor::InsertPair(uint32_t index, const ZDataValue& independent,
                                                  const ZDataValue* dependent, const ZStringValue* text)
{
    if (index == NoIndex)
        return Silent(DataError::InvalidIndex);
    uint32_t before = 0;
    uint32_t after = 0;
    // These defaults stand when no segment takes the index: both counts stay 0, and the result is
    // a silent UnitializedStorage error.
    uint32_t segmentEnd = NoIndex;
    DataError error = DataError::UnitializedStorage;
    if (ZDataSegment* segment = m_segments.ForInsert(index)) {
        before = m_segments.CountSamples();
        error = text ? segment->InsertStringValuePair(index, independent, *text)
                     : segment->InsertValuePair(index, independent, *dependent);
        // Samples behind the new one move up by one, so the bases of later segments must be
        // renewed before the end index is read for the comparison below.
        m_segments.Renumber();
        after = m_segments.CountSamples();
        segmentEnd = segment->GetEndIndex();
    }
    m_replay.Update(m_segments);
    // A call that reports no failure but leaves the count as it was has inserted nothing, and so
    // is not announced as a change.
    if (Failed(error) || after <= before)
        return Silent(error);
    // A sample that ended up last counts as appended. With 5 numeric samples, an insert at 5 gives
    // a count of 6 = 5 + 1 and is Appended, while one at 2 gives 6 against 3 and is Inserted. For
    // text the end of the segment itself is compared with the index.
    const bool appended = text ? segmentEnd == index : after == index + 1;
    return Changed(error, index, index, appended ? DataChangeType::Appended : DataChangeType::Inserted);
}

// Overwrites one sample and announces it only if the pair really differs from the old one. The old
// pair is read first, and if that read fails nothing is written.
ZDataSetEditor::Change ZDataSetEditor::ReplacePair(uint32_t index, const ZDataValue& independent,
                                                   const ZDataValue* dependent, const ZStringValue* text)
{
    ZDataSegment* segment = m_segments.Find(index);
    if (!segment)
        return Silent(DataError::InvalidIndex);
    ZDataValue oldIndependent;
    DataError error = segment->GetIndependentValue(index, oldIndependent);
    if (Failed(error))
        return Silent(error);
    bool changed = false;
    if (segment->IsStringSegment()) {
        ZStringValue oldText;
        error = segment->GetDependentStringValue(index, oldText);
        if (Failed(error))
            return Silent(error);
        // The kind of the segment decides what is stored, not the kind of the argument: a number
        // is turned into text for a string segment, and a text into a ZDataValue for the others.
        // One of the two pointers must therefore be set.
        const ZStringValue newText = text ? *text : ZStringValue::FromValue(*dependent);
        error = segment->SetStringValuePair(index, independent, newText);
        changed = oldText.Text() != newText.Text();
    } else {
        ZDataValue oldValue;
        error = segment->GetDependentValue(index, oldValue);
        if (Failed(error))
            return Silent(error);
        const ZDataValue newValue = dependent ? *dependent : ZDataValue(*text);
        error = segment->SetValuePair(index, independent, newValue);
        changed = oldValue != newValue;
    }
    // A new independent value alone is enough to count as a change, even when the dependent value
    // or text stayed the same.
    changed = changed || oldIndependent != independent;
    m_segments.Renumber();
    m_replay.Update(m_segments);
    return changed ? Changed(error, index, index, DataChangeType::Modified) : Silent(error);
}

// Inserts a block of pairs into a single segment. Unlike WriteBlock it does not spread the block
// over several segments, and it needs as many independent as dependent values.
ZDataSetEditor::Change ZDataSetEditor::InsertBlock(uint32_t index, const QVector<ZDataValue>& independent,
                                                   const QVector<ZDataValue>& dependent)
{
    const DataError check = CheckBlock(index, independent, dependent, false, false);
    if (Failed(check) || dependent.isEmpty())
        return Silent(check);
    ZDataSegment* segment = m_segments.GetReceiving();
    if (!segment)
        return Silent(DataError::UnitializedStorage);
    DataChangeType kind = DataChangeType::Appended;
    if (index < m_segments.CountSamples()) {
        // An index inside the present samples is reported as Modified. The block then goes to the
        // segment placed at or before the index, and the receiving segment is kept if there is
        // none.
        kind = DataChangeType::Modified;
        if (ZDataSegment* placed = m_segments.FindPlacedAtOrBefore(index))
            segment = placed;
    }
    const DataError error = segment->InsertValueBlock(index, independent, dependent);
    m_segments.RemoveEmpty();
    m_replay.Update(m_segments);
    return Changed(error, index, index + uint32_t(dependent.size()) - 1, kind);
}

// Overwrites samples from index on, running through as many segments as the block covers and past
// the last sample if it is longer. Without independent values just the dependent column is
// replaced. With truncate, what follows the block is removed too.
ZDataSetEditor::Change ZDataSetEditor::WriteBlock(uint32_t index, const QVector<ZDataValue>& independent,
                                                  const QVector<ZDataValue>& dependent, bool truncate)
{
    const DataError check = CheckBlock(index, independent, dependent, true, truncate);
    if (Failed(check) || dependent.isEmpty())
        return Silent(check);
    ZDataSegment* receiving = m_segments.GetReceiving();
    if (!receiving)
        return Silent(DataError::UnitializedStorage);
    const uint32_t count = m_segments.CountSamples();
    // A block that would leave a gap after the last sample is refused.
    if (index > count)
        return Silent(DataError::InvalidIndex);
    uint32_t last = index + uint32_t(dependent.size()) - 1;
    QList<ZDataSegment*> segments;
    if (index < count) {
        // The upper bound is clamped because the segments can be looked up only for samples that
        // exist. Whatever reaches beyond them belongs to the receiving segment, which is added to
        // the list if the lookup did not already end with it.
        segments = m_segments.InRange(index, std::min(last, count - 1));
        if (last >= count && segments.last() != receiving)
            segments.append(receiving);
    } else {
        segments.append(receiving);
    }
    DataError error = DataError::NoError;
    uint32_t current = index;
    int offset = 0;
    for (int i = 0; i < segments.size() && !Failed(error); ++i) {
        ZDataSegment* segment = segments[i];
        const bool lastSegment = i + 1 == segments.size();
        // Each segment but the last takes what fits up to its end, and the last takes the rest, so
        // it can grow. With segments 0 to 4 and 5 to 9 and 6 values at index 3, the first gets
        // min(4 - 3 + 1, 6) = 2 values and the second the other 4, from index 5 on.
        const int length = lastSegment
                               ? dependent.size() - offset
                               : int(std::min<uint64_t>(uint64_t(segment->GetEndIndex()) - current + 1,
                                                        uint64_t(dependent.size() - offset)));
        if (length <= 0)
            continue;
        const QVector<ZDataValue> dependentPart = dependent.mid(offset, length);
        error = independent.isEmpty()
                    ? segment->ReplaceDependentValues(current, dependentPart)
                    : segment->ReplaceValueBlock(current, independent.mid(offset, length), dependentPart);
        current += uint32_t(length);
        offset += length;
    }
    // Removes the tail only after the whole block was written, so a failed write does not cost the
    // samples behind it. The test on count comes first because count - 1 would wrap for an empty
    // set.
    if (!Failed(error) && truncate && count > 0 && count - 1 > last) {
        for (ZDataSegment* segment : m_segments.InRange(last + 1, count - 1)) {
            if (segment->GetCount() == 0)
                continue;
            error = segment->RemoveDataRange(std::max(last + 1, segment->GetBaseIndex()),
                                             std::min(count - 1, segment->GetEndIndex()));
            if (Failed(error))
                break;
        }
        // The report has to cover the removed tail as well: 3 values at index 2 of 10 samples
        // write 2 to 4, remove 5 to 9 and announce 2 to 9.
        last = count - 1;
    }
    m_segments.RemoveEmpty();
    m_replay.Update(m_segments);
    Change change =
        Changed(error, index, last, index < count ? DataChangeType::Modified : DataChangeType::Appended);
    // Tells the receiver of the Change that the independent column was left alone by this write.
    change.dependentOnly = independent.isEmpty();
    return change;
}

// Writes a block of raw values into one segment, over existing samples or directly behind the last
// one. It is stricter than WriteBlock: a block that would have to be split between segments is
// refused before anything is written.
ZDataSetEditor::Change ZDataSetEditor::WriteRawValues(uint32_t first, bool withIndependent,
                                                      const QVector<ZDataValue>& independentValues,
                                                      const QVector<ZDataValue>& dependentValues)
{
    ZDataSegment* segment = m_segments.GetReceiving();
    if (!segment)
        return Silent(DataError::StorageBufferError);
    const uint32_t last = first + uint32_t(dependentValues.size()) - 1;
    const uint32_t full = m_segments.CountSamples();
    if (first > full)
        return Silent(DataError::InvalidIndex);
    const bool overlapped = first < full;
    if (overlapped) {
        const QList<ZDataSegment*> segments = m_segments.InRange(first, std::min(last, full - 1));
        if (segments.isEmpty())
            return Silent(DataError::InvalidIndex);
        // A block that runs past the last sample must start in the receiving segment, since that
        // is where new samples are added. With 10 samples, a block for 8 to 12 passes only if the
        // receiving segment holds 8 and 9.
        if (segments.size() > 1 || (last >= full && segments.front() != segment))
            return Silent(DataError::InvalidOperation);
        segment = segments.front();
    }
    IDataStorage* independent = segment->GetIndependentStorage();
    if (!independent || !IDataStorage::IsNumeric(segment->GetDependentStorage()) ||
        (withIndependent && !IDataStorage::IsNumeric(independent)))
        return Silent(DataError::StorageBufferError);
    // This stays in force when neither branch below applies, that is, when values without times
    // would add samples to a time column that cannot supply the new times by itself.
    DataError error = DataError::InvalidOperation;
    if (withIndependent)
        error = segment->ReplaceValueBlock(first, independentValues, dependentValues);
    // Without times, only an evenly spaced time column can follow new samples.
    else if (independent->GetStorageType() == IDataStorage::IntervalCache || last < full)
        error = segment->ReplaceDependentValues(first, dependentValues);
    m_segments.Renumber();
    m_replay.Update(m_segments);
    Change change =
        Changed(error, first, last, overlapped ? DataChangeType::Modified : DataChangeType::Appended);
    change.sampled = true;
    change.withOwnerState = false;
    return change;
}

// Swaps in a new receiving segment, takes ownership of it and keeps the old one alive until the
// end of the method, so that both extents can be compared for the report.
ZDataSetEditor::Change ZDataSetEditor::ReplaceReceiving(std::unique_ptr<ZDataSegment> segment)
{
    const std::unique_ptr<ZDataSegment> old = m_segments.SwapReceiving(std::move(segment));
    const uint32_t newStart = m_segments.GetReceiving()->GetBaseIndex();
    const uint32_t newLast = m_segments.GetReceiving()->GetEndIndex();
    m_replay.Update(m_segments);
    const IDataStorage* oldDependent = old ? old->GetDependentStorage() : nullptr;
    const uint32_t oldCount = oldDependent ? oldDependent->GetCount() : 0;
    const uint32_t oldStart = old ? old->GetBaseIndex() : NoIndex;
    const uint32_t oldLast = old ? old->GetEndIndex() : NoIndex;
    // The range is the union of the old and the new extent, and a side without samples is left out
    // of it. If the old segment held 10 to 19 and the new one holds 10 to 14, the change covers 10
    // to 19, so the samples that vanished are announced too.
    const uint32_t first = oldStart == NoIndex   ? newStart
                           : newStart == NoIndex ? oldStart
                                                 : std::min(oldStart, newStart);
    const uint32_t last = oldLast == NoIndex   ? newLast
                          : newLast == NoIndex ? oldLast
                                               : std::max(oldLast, newLast);
    if (first == NoIndex || last == NoIndex)
        return Silent(DataError::NoError);
    const bool newHasValues = newLast != NoIndex;
    // New samples in place of old ones count as Modified and new samples in place of none as
    // Appended. If just the old segment had some, they are reported as Deleted.
    if (newHasValues)
        return Changed(DataError::NoError, first, last,
                       oldCount > 0 ? DataChangeType::Modified : DataChangeType::Appended);
    return oldCount > 0 ? Changed(DataError::NoError, first, last, DataChangeType::Deleted)
                        : Silent(DataError::NoError);
}

// ---- clearing and deleting ---------------------------------------------------------

ZDataSetEditor::Change ZDataSetEditor::ClearAt(uint32_t index)
{
    ZDataSegment* segment = m_segments.Find(index);
    if (!segment)
        return Silent(DataError::InvalidIndex);
    bool wasEmpty = true;
    uint32_t oldCount = segment->GetCount();
    DataError error = DataError::NoError;
    if (segment->IsStringSegment()) {
        ZStringValue oldText;
        error = segment->GetDependentStringValue(index, oldText);
        if (Failed(error))
            return Silent(error);
        wasEmpty = oldText.Text().isEmpty();
        error = segment->SetStringValuePair(index, ZDataValue(), ZStringValue());
    } else {
        ZDataValue oldValue;
        error = segment->GetDependentValue(index, oldValue);
        if (Failed(error))
            return Silent(error);
        wasEmpty = oldValue.IsEmpty();
        error = segment->SetValuePair(index, ZDataValue(), ZDataValue());
    }
    uint32_t newCount = segment->GetCount();
    const uint32_t base = segment->GetBaseIndex();
    m_segments.Renumber();
    m_replay.Update(m_segments);
    // Both counts are turned into absolute end positions with the base read before renumbering.
    // With base 10 and a count going from 5 to 3, they become 15 and 13, and the samples 13 to 14
    // are reported as deleted.
    oldCount += base;
    newCount += base;
    if (wasEmpty)
        return Silent(error);
    if (newCount < oldCount)
        return Changed(error, newCount, oldCount - 1, DataChangeType::Deleted);
    return Changed(error, index, index, DataChangeType::Modified);
}

// Overwrites a range with empty pairs, segment by segment. A range that reaches beyond the last
// sample is cut off there, but one that starts beyond it is an error.
ZDataSetEditor::Change ZDataSetEditor::ClearRange(uint32_t first, uint32_t last)
{
    constexpr uint32_t kClearChunk = 100000;
    if (last == NoIndex || last < first)
        return Silent(DataError::InvalidIndex);
    const uint32_t before = m_segments.CountSamples();
    if (before == 0 || first > before - 1)
        return Silent(DataError::InvalidIndex);
    last = std::min(last, before - 1);
    DataError error = DataError::NoError;
    for (ZDataSegment* segment : m_segments.InRange(first, last)) {
        if (segment->GetCount() == 0)
            continue;
        // Bases move only when renumbered below, so absolute indexes hold.
        uint32_t from = std::max(first, segment->GetBaseIndex());
        const uint32_t to = std::min(last, segment->GetEndIndex());
        while (!Failed(error) && from <= to) {
            // Working in portions limits the size of the vector of empty values. A range of 250000
            // samples in one segment takes three passes of 100000, 100000 and 50000. The same
            // vector serves as both columns.
            const uint32_t chunk = std::min(kClearChunk, to - from + 1);
            const QVector<ZDataValue> empty(static_cast<int>(chunk));
            error = segment->ReplaceValueBlock(from, empty, empty);
            from += chunk;
        }
        if (Failed(error))
            break;
    }
    // This also runs after a failure, since portions written before it may already have emptied a
    // segment.
    m_segments.RemoveEmpty();
    m_replay.Update(m_segments);
    // Segments can lose samples when these are emptied, so the total count tells whether the
    // clearing has to be announced as a deletion.
    const bool shrunk = m_segments.CountSamples() != before;
    Change change = Changed(error, first, last, shrunk ? DataChangeType::Deleted : DataChangeType::Modified);
    change.withOwnerState = false;
    return change;
}

ZDataSetEditor::Change ZDataSetEditor::DeleteAt(uint32_t index)
{
    ZDataSegment* segment = m_segments.Find(index);
    if (!segment)
        return Silent(DataError::InvalidIndex);
    // The computed values are addressed by position within the segment: for base 100 and index 105
    // that is 5. They are stored for both columns before the pair is removed, while the positions
    // still fit the samples.
    const uint32_t local = index - segment->GetBaseIndex();
    segment->StoreComputedValuesForRemoval(true, local, local);
    segment->StoreComputedValuesForRemoval(false, local, local);
    const DataError error = segment->RemoveValuePair(index);
    m_segments.Renumber();
    m_replay.Update(m_segments);
    return Changed(error, index, index, DataChangeType::Deleted);
}

// Does what must happen before DeleteRange removes samples of a single segment. Without record it
// stores the computed values of both columns; with record it saves the deletion in a transaction.
// If saving fails, DeleteRange stops with the data still in place.
DataError ZDataSetEditor::PrepareDeletion(ZDataSegment& segment, QUuid& id, uint32_t first, uint32_t reached,
                                          bool record, bool suppressRecord)
{
    if (!record) {
        const uint32_t firstLocal = first - segment.GetBaseIndex();
        const uint32_t lastLocal = reached - segment.GetBaseIndex();
        segment.StoreComputedValuesForRemoval(true, firstLocal, lastLocal);
        segment.StoreComputedValuesForRemoval(false, firstLocal, lastLocal);
        return DataError::NoError;
    }
    const bool keep = !suppressRecord;
    auto transaction = std::make_unique<ZDataSetTransaction>();
    const DataError error = transaction->SaveDeletion(segment, first, reached, keep);
    if (Failed(error)) {
        LogDataError("ZDataSet: Error deleting data block, error = %1(%2).", error);
        return error;
    }
    // With suppressRecord the transaction is filled but then dropped at the end of the method, and
    // the caller gets a null id because there is nothing to recover.
    id = keep ? Record(std::move(transaction)) : QUuid();
    return DataError::NoError;
}

// Deletes a range and, if asked, records it for RecoverDeletion. A record is made only when the
// range lies in one segment; a range over several segments is removed without one and leaves id
// untouched.
ZDataSetEditor::Change ZDataSetEditor::DeleteRange(QUuid& id, uint32_t first, uint32_t last, bool record,
                                                   bool suppressRecord)
{
    if (first == NoIndex || last == NoIndex || last < first)
        return Silent(DataError::InvalidIndex);
    const QList<ZDataSegment*> segments = m_segments.InRange(first, last);
    if (segments.isEmpty())
        return Silent(DataError::InvalidIndex);
    DataError error = DataError::NoError;
    uint32_t reached = first;
    if (segments.size() == 1) {
        ZDataSegment& segment = *segments.front();
        const IDataStorage* dependent = segment.GetDependentStorage();
        const int dependentType = dependent ? dependent->GetStorageType() : -1;
        // Samples computed from a model or an expression are not deleted.
        if (dependentType == IDataStorage::ModelRangeCache || dependentType == IDataStorage::EvaluationCache)
            return Silent(DataError::NoError);
        // The range may ask for more than the segment holds. The clamped end is used for the
        // record, the removal and the report alike, so the three agree.
        reached = std::min(last, segment.GetEndIndex());
        error = PrepareDeletion(segment, id, first, reached, record, suppressRecord);
        if (Failed(error))
            return Silent(error);
        error = segment.RemoveDataRange(first, reached);
    } else {
        for (ZDataSegment* segment : segments) {
            if (segment->GetCount() == 0)
                continue;
            // Bases are renumbered only at the end, so absolute indexes stay valid here.
            const uint32_t from = std::max(first, segment->GetBaseIndex());
            const uint32_t to = std::min(last, segment->GetEndIndex());
            // Keeps the highest index that was worked on, so the report ends at the last sample
            // touched even if last lies beyond it or a segment failed on the way.
            reached = std::max(reached, to);
            error = segment->RemoveDataRange(from, to);
            if (Failed(error))
                break;
        }
    }
    m_segments.RemoveEmpty();
    m_replay.Update(m_segments);
    if (!Failed(error))
        m_dataHasBeenDeleted = true;
    return Changed(error, first, reached, DataChangeType::Deleted);
}

// ---- previews of a live stream ------------------------------------------------------

ZDataSetEditor::Change ZDataSetEditor::DiscardPreview(ZLiveStreamWriter& stream)
{
    uint32_t first = NoIndex;
    uint32_t last = NoIndex;
    stream.DropPendingStart();
    stream.ForgetNewestTime();
    if (ZDataSegment* segment = m_segments.GetReceiving()) {
        segment->DiscardPreviewData(first, last);
        // The newest time was forgotten above and is now taken from the last sample left after the
        // discard. Without samples, or with a last time that is not a real number, the stream
        // stays without one.
        ZDataValue newest;
        if (segment->GetCount() > 0 &&
            !Failed(segment->GetIndependentValue(segment->GetEndIndex(), newest)) && newest.IsRealNumber())
            stream.SetNewestTime(newest.ToDouble());
    }
    m_segments.Renumber();
    m_replay.Update(m_segments);
    if (first == NoIndex || last == NoIndex)
        return Silent(DataError::NoError);
    Change change = Changed(DataError::NoError, first, last, DataChangeType::Deleted);
    change.sampled = true;
    return change;
}

// Puts a preview sample at x that repeats a held dependent value, replacing an earlier preview.
// The value has to be read before the discard, which may remove the very sample it comes from.
ZDataSetEditor::Change ZDataSetEditor::SetPreviewValue(uint32_t index, const ZDataValue& x,
                                                       ZLiveStreamWriter& stream)
{
    const uint32_t full = m_segments.CountSamples();
    ZDataValue dependent;
    DataError error = m_segments.ReadValue(full - 1, full, dependent, false);
    if (Failed(error))
        return Silent(error);
    // A stored reading stays the one held unless an earlier preview set one.
    if (!dependent.HasAttributes(ZDataValue::ProvisionalBit) && !stream.GetHeldValue().IsEmpty())
        dependent = stream.GetHeldValue();
    uint32_t first = NoIndex;
    uint32_t last = NoIndex;
    ZDataSegment& receiving = *m_segments.GetReceiving();
    receiving.DiscardPreviewData(first, last);
    m_segments.Renumber();
    // Both values are stored without the provisional mark, whatever they carried when they were
    // read or passed in.
    dependent.RemoveAttributes(ZDataValue::ProvisionalBit);
    ZDataValue independent = x;
    independent.RemoveAttributes(ZDataValue::ProvisionalBit);
    if (independent.IsRealNumber())
        stream.SetNewestTime(independent.ToDouble());
    // The lookup comes after the discard and the renumbering, so it shows whether index still
    // exists: if so the sample is overwritten, otherwise it is inserted into the receiving
    // segment.
    ZDataSegment* segment = m_segments.Find(index);
    error = segment ? segment->SetValuePair(index, independent, dependent)
                    : receiving.InsertValuePair(index, independent, dependent);
    m_segments.Renumber();
    m_replay.Update(m_segments);
    if (Failed(error))
        return Silent(error);
    stream.Hold(dependent);
    // One Change covers both the removed preview and the new sample. If 7 to 8 were discarded and
    // the new sample is at 6, the range is 6 to 8; without a discard it is index alone.
    first = first == NoIndex ? index : std::min(first, index);
    last = last == NoIndex ? index : std::max(last, index);
    Change change = Changed(error, first, last, DataChangeType::Modified);
    change.sampled = true;
    return change;
}

// ---- computed columns ------------------------------------------------------------------

ZDataSetEditor::Change ZDataSetEditor::ExtendToValue(const ZDataValue& value, double stop, bool provisional,
                                                     bool& reached)
{
    reached = false;
    ZDataSegment* segment = m_segments.GetReceiving();
    if (!segment)
        return Silent(DataError::UnitializedStorage);
    const uint32_t oldEnd = segment->GetEndIndex();
    ZDataValue current;
    DataError error = segment->GetIndependentValue(oldEnd, current);
    if (Failed(error))
        return Silent(error);
    const ZDataValue target = ClampToStop(value, stop, reached);
    Change change;
    const int direction = ZStreamBlockScanner::CompareTimes(target.ToDouble(), current.ToDouble());
    if (direction != 0) {
        error = segment->ResizeToIndependentValue(target, provisional);
        const uint32_t newEnd = segment->GetEndIndex();
        // Only a moved end is reported. With an old end of 9, shrinking to 6 announces 7 to 9 as
        // deleted, and growing to 12 announces 10 to 12 as appended. If no sample is left, the
        // deleted range starts at the base of the segment.
        if (!Failed(error) && direction < 0 && newEnd != oldEnd)
            change = Changed(error, newEnd == NoIndex ? segment->GetBaseIndex() : newEnd + 1, oldEnd,
                             DataChangeType::Deleted);
        else if (!Failed(error) && direction > 0 && newEnd != oldEnd)
            change = Changed(error, oldEnd + 1, newEnd, DataChangeType::Appended);
    }
    change.error = error;
    m_segments.Renumber();
    m_replay.Update(m_segments);
    return change;
}

// Starts the data set over with a column that runs from start to end, or to the stop. The order of
// the two values and the presence of a segment are checked first, because ClearAll would otherwise
// discard the samples for nothing.
ZDataSetEditor::Change ZDataSetEditor::ResetRange(const ZDataValue& start, const ZDataValue& end, double stop,
                                                  bool provisional, bool& reached)
{
    reached = false;
    if (ZStreamBlockScanner::CompareTimes(end.ToDouble(), start.ToDouble()) < 0)
        return Silent(DataError::InvalidOperation);
    if (m_segments.IsEmpty())
        return Silent(DataError::UnitializedStorage);
    // This must be decided before the clearing, after which the former samples can no longer be
    // counted.
    const DataChangeType kind =
        m_segments.CountSamples() > 0 ? DataChangeType::Modified : DataChangeType::Appended;
    m_segments.ClearAll();
    ZDataSegment& segment = *m_segments.GetReceiving();
    const ZDataValue target = ClampToStop(end, stop, reached);
    // The first sample carries start in both columns and gives the resize below a point to go on
    // from.
    DataError error = segment.AppendValuePair(start, start);
    if (!Failed(error))
        error = segment.ResizeToIndependentValue(target, provisional);
    const uint32_t last = segment.GetEndIndex();
    m_replay.Update(m_segments);
    return last == NoIndex ? Silent(error) : Changed(error, 0, last, kind);
}

// ---- transactions ------------------------------------------------------------------------

QUuid ZDataSetEditor::Record(std::unique_ptr<ZDataSetTransaction> record)
{
    record->id = ZExperimentUIDManager::Instance().CreateUID();
    // The id is copied before the move, since record is null once the transaction list owns it.
    const QUuid id = record->id;
    m_transactions.Push(std::move(record));
    return id;
}

// Puts back the samples of a recorded deletion. If their former segment can no longer be found by
// its base, a segment suited to the restore index takes them.
ZDataSetEditor::Change ZDataSetEditor::RecoverDeletion(const QUuid& id)
{
    ZDataSetTransaction* record = m_transactions.GetTopOf(id, ZDataSetTransaction::Deletion);
    if (!record)
        return Silent(DataError::TransactionIDNotFound);
    // The samples go back into the segment they were taken from.
    ZDataSegment* segment = m_segments.FindByBase(record->segmentStart);
    if (!segment)
        segment = m_segments.ForInsert(record->restoreIndex);
    // A failure keeps the record for another try.
    const DataError error = segment ? record->RestoreDeletion(*segment) : DataError::InvalidIndex;
    if (Failed(error)) {
        LogDataError("ZDataSet: Error recovering deleted data block, error = %1(%2)", error);
        return Silent(error);
    }
    // The range is read before PopTop, because popping hands over ownership of the record and,
    // with the result unused, destroys it. A restore of 5 samples at index 20 is reported as 20 to
    // 24.
    const uint32_t first = record->restoreIndex;
    const uint32_t last = record->restoreIndex + record->restoreCount - 1;
    m_transactions.PopTop();
    m_segments.Renumber();
    m_replay.Update(m_segments);
    return Changed(DataError::NoError, first, last, DataChangeType::Inserted);
}

ZDataSetEditor::Change ZDataSetEditor::MarkRange(QUuid& id, uint32_t first, uint32_t last,
                                                 bool suppressRecord, bool exclude)
{
    // A null id is set first, so the caller holds no stale id after a refusal or when no record is
    // wanted.
    id = QUuid();
    if (first == NoIndex || last == NoIndex || last < first)
        return Silent(DataError::InvalidIndex);
    const QList<ZDataSegment*> segments = m_segments.InRange(first, last);
    if (segments.isEmpty())
        return Silent(DataError::InvalidIndex);
    // The segments add the runs they changed to this list, and the record keeps it so that the
    // marking can be taken back later.
    QVector<AttributeRangeChange> runs;
    uint32_t reached = first;
    for (ZDataSegment* segment : segments) {
        if (segment->GetCount() == 0)
            continue;
        const uint32_t from = std::max(first, segment->GetBaseIndex());
        const uint32_t to = std::min(last, segment->GetEndIndex());
        const DataError error = exclude ? segment->SetExcluded(from, to - from + 1, runs)
                                        : segment->ClearExcluded(from, to - from + 1, runs);
        if (Failed(error))
            return Silent(error);
        reached = std::max(reached, to);
    }
    if (!suppressRecord) {
        auto record = std::make_unique<ZDataSetTransaction>();
        record->type = ZDataSetTransaction::Exclusion;
        record->runs = runs;
        id = Record(std::move(record));
    }
    return Changed(DataError::NoError, first, reached, DataChangeType::Attribute_Exclusion);
}

// Hands the exclusion record with this id over to the caller, or null if it is not the top one.
// The flags are not touched here; the caller gets the runs and has to apply them.
std::unique_ptr<ZDataSetTransaction> ZDataSetEditor::TakeExclusion(const QUuid& id)
{
    if (!m_transactions.GetTopOf(id, ZDataSetTransaction::Exclusion))
        return nullptr;
    return m_transactions.PopTop();
}

ZDataSetEditor::Change ZDataSetEditor::SetOffset(double offset, bool suppressRecord, bool dependent)
{
    // The first store of the chosen column stands for the others: it decides whether an offset is
    // supported and whether the new one differs. An equal offset ends here without a record or a
    // change.
    const IDataStorage* firstStore = m_segments.GetFirstStore(!dependent);
    if (!firstStore || !firstStore->HasOffset())
        return Silent(DataError::InvalidOperation);
    if (firstStore->GetOffset() == offset)
        return Silent(DataError::NoError);
    for (const auto& segment : m_segments) {
        IDataStorage* store = dependent ? segment->GetDependentStorage() : segment->GetIndependentStorage();
        if (store)
            store->SetOffset(offset);
    }
    if (!suppressRecord) {
        auto record = std::make_unique<ZDataSetTransaction>();
        record->type = ZDataSetTransaction::Offset;
        record->dependentOffset = dependent;
        record->offset = offset;
        Record(std::move(record));
    }
    const uint32_t count = m_segments.CountSamples();
    // The offset has been set in the stores even without samples, but there is no index range to
    // announce.
    if (count == 0)
        return Silent(DataError::NoError);
    Change change = Changed(DataError::NoError, 0, count - 1, DataChangeType::Modified);
    change.withOwnerState = false;
    return change;
}
