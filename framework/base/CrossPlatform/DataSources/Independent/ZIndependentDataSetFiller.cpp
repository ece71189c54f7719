/*
 * Fills the data sets of an independent column from the data sets of its sources, either from a
 * given value on (UpdateDataSet) or with just a range of newly added source samples
 * (MergeNewData). Both pick one of three ways: copy the stamps in index order, adjust only the two
 * ends of a uniformly spaced set, or merge by value so that stamps equal within tolerance are
 * meant to appear once. UpdateDataSet works on the data set directly, so it flushes the column's
 * DataSetCache beforehand and resets it afterwards. MergeNewData sends copied and merged stamps
 * through that cache and flushes it at the end. The flags, tolerance and buffers they share live
 * in m_column.
 */
#include "DataSources/Independent/ZIndependentDataSetFiller.h"

#include "DataSources/Bases/ZDataAssociation.h"
#include "DataSources/Independent/DataSetCache.h"
#include "DataSources/Independent/ZIndependentMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

using ZData::DataError;

namespace {

// A real, finite value: the only kind an independent column orders.
bool Orderable(const ZDataValue& v)
{
    // NaN compares false in both directions, so one stamp of that kind would break the searches
    // and merges below, which all order by less-than.
    return v.IsRealNumber() && std::isfinite(v.ToDouble());
}

// The number of values of the data set below x: where x belongs.
uint32_t LowerBound(const ZDataSet& dataSet, double x)
{
    // Halves the range [low, high) until it is empty. With own values 10, 20, 30 and x = 20, the
    // middle 1 sets high to 1, the middle 0 sets low to 1, and the answer is 1.
    uint32_t low = 0;
    uint32_t high = dataSet.GetFullDataCount();
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        ZDataValue v;
        if (Failed(dataSet.GetFullIndependentAtIndex(middle, v)))
            return low;
        // A value within tolerance of x does not count as below it, so the answer points at the
        // equal value and a write there replaces it instead of adding a twin.
        if (v.ToDouble() < x && !ZIndependentMeasurement::NearlyEqual(
                                    v.ToDouble(), x, ZIndependentMeasurement::IndependentTolerance))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// The first arg call fills %1 with the error's text, the second fills %2 with its numeric code. A
// message without %1 is returned unchanged, since arg needs a place marker to fill.
QString Described(const QString& message, DataError error)
{
    if (!message.contains(QLatin1String("%1")))
        return message;
    return message.arg(ZData::DataErrorToString(error)).arg(ZData::ToCode(error));
}

} // namespace

// One source data set read block by block during a merge.
struct ZIndependentDataSetFiller::Cursor
{
    // Index in the source of the next value to merge, not an offset into buffer.
    uint32_t position = 0;
    // Source index of the first value in buffer: with bufferStart 1200 and position 1203,
    // Current() reads buffer.at(3).
    uint32_t bufferStart = 0;
    // Taken once when the cursor is made, so samples the source gains during the merge are not
    // read.
    uint32_t count = 0;
    QVector<ZDataValue> buffer;
    ZDataSet* dataSet = nullptr;

    bool HasCurrent() const { return position < count; }
    // The first test keeps the unsigned difference in the second one from wrapping.
    bool Buffered() const
    {
        return position >= bufferStart && position - bufferStart < uint32_t(buffer.size());
    }
    // Valid only while Buffered() holds; the reference lasts until the next ReadBlock() of this
    // cursor.
    const ZDataValue& Current() const { return buffer.at(int(position - bufferStart)); }
    // Refills the buffer from position on; call it only while HasCurrent() holds. A read that
    // succeeds but brings no values is answered as InvalidIndex, because the merge reads Current()
    // straight after a success.
    DataError ReadBlock()
    {
        uint32_t n = std::min(ZIndependentMeasurement::BlockSize, count - position);
        const DataError error = dataSet->GetFullIndependentAtIndices(position, n, buffer);
        bufferStart = position;
        if (!Failed(error) && n == 0)
            return DataError::InvalidIndex;
        return error;
    }
};

// Brings the whole data set in line with its sources. An orderable from limits the single-source
// and merging ways to the stamps from about there on; the copying and uniform ways ignore it.
// Errors are logged, not answered.
void ZIndependentDataSetFiller::UpdateDataSet(ZDataSet* dataSet, const ZDataValue& from)
{
    if (!dataSet)
        return;
    const QUuid id = dataSet->GetDataSetID();
    auto buffer = m_column.m_workBuffers.find(id);
    if (buffer != m_column.m_workBuffers.end()) {
        // Values still held in the cache must reach the data set first, because everything below
        // reads and writes the set past the cache. A failure is only reported and the fill goes
        // on.
        const DataError error = buffer->second->Flush();
        if (Failed(error))
            qWarning().noquote() << QStringLiteral(
                                        "ZIndependentMeasurement::UpdateDataSet: values of %1 not yet "
                                        "written, error = %2")
                                        .arg(id.toString(), ZData::DataErrorToString(error));
    }
    // Without a parent the standing data set is not filled from sources; only the flush above has
    // been done for it.
    const bool standing = !m_column.m_standingDataSetId.isNull() && id == m_column.m_standingDataSetId;
    if (standing && !m_column.m_parent)
        return;
    // Both states are remembered here, so that the growing flag is put back at the end exactly
    // when it was set, and to its former value.
    const bool preview = m_column.IsPreviewActive();
    const bool wasGrowing = dataSet->IsGrowing();
    if (!preview)
        dataSet->SetGrowing(true);
    const QList<ZDataSet*> sources = m_column.SourceDataSetsOf(*dataSet);
    QString message;
    DataError code = DataError::NoError;

    // Copying applies to replay sampling, to the created data group, and to the standing data set
    // when its single source is itself in replay mode. Order and repeats of the source are then
    // kept.
    const bool copy = dataSet->GetSamplingMode() == ZIndependentMeasurement::ReplayMode ||
                      dataSet->GetDataGroup() == ZDataMeasurement::CreatedDataGroup ||
                      (standing && sources.size() == 1 &&
                       sources.front()->GetSamplingMode() == ZIndependentMeasurement::ReplayMode);
    if (copy) {
        ZDataSet* source = nullptr;
        // The first data set found wins, in the order of the associations and then of their
        // candidates. Only associations that forward every change are asked. If none has one, the
        // own data set stays as it is.
        for (const auto& association : m_column.m_associations) {
            if (!association->GetForwardEveryChange())
                continue;
            for (const QUuid& candidate : m_column.CandidateIds(*association, id)) {
                source = association->GetDataSetById(candidate);
                if (source)
                    break;
            }
            if (source)
                break;
        }
        if (source) {
            // The source is gathered completely before anything is written, so a failed read
            // leaves the own values untouched.
            QVector<ZDataValue> all;
            QVector<ZDataValue> block;
            const uint32_t count = source->GetFullDataCount();
            for (uint32_t at = 0; at < count;) {
                uint32_t n = std::min(ZIndependentMeasurement::BlockSize, count - at);
                code = source->GetFullIndependentAtIndices(at, n, block);
                if (Failed(code) || n == 0)
                    break;
                all += block;
                at += n;
            }
            if (!Failed(code)) {
                // The stamps are passed twice, as independent and as dependent values, as in every
                // WriteBlock call here.
                code = all.isEmpty() ? dataSet->ClearAllData(true)
                                     : dataSet->WriteBlock(0, all, all, true, true);
                if (Failed(code))
                    message = QStringLiteral(
                        "ZIndependentMeasurement::FillDataSet: Error modifying data in my data "
                        "set, error = %1(%2)");
            } else {
                message =
                    QStringLiteral("ZIndependentMeasurement::UpdateDataSet: Error reading data set from one "
                                   "and only association's set, error = %1(%2)");
            }
        }
    } else if (dataSet->HasUniformIndependentSpacing()) {
        // Uniform spacing needs only the two ends: the smallest first and the largest last value
        // of the sources. Sources covering 0 to 10 and 5 to 20 give 0 and 20. This relies on each
        // source ascending; a source that is empty, or whose ends cannot be read or ordered, is
        // passed over.
        bool any = false;
        ZDataValue smallest;
        ZDataValue largest;
        for (ZDataSet* source : sources) {
            const uint32_t count = source->GetFullDataCount();
            ZDataValue first;
            ZDataValue last;
            if (count == 0 || Failed(source->GetFullIndependentAtIndex(0, first)) ||
                Failed(source->GetFullIndependentAtIndex(count - 1, last)) || !Orderable(first) ||
                !Orderable(last))
                continue;
            // On a tie within tolerance the value of the earlier source stays.
            if (!any || first.ToDouble() < smallest.ToDouble() - m_column.m_valueTolerance)
                smallest = first;
            if (!any || last.ToDouble() > largest.ToDouble() + m_column.m_valueTolerance)
                largest = last;
            any = true;
        }
        if (!any || smallest.ToDouble() > largest.ToDouble() + m_column.m_valueTolerance) {
            dataSet->ClearAllData(true);
        } else {
            const bool provisional = largest.HasAttributes(ZDataValue::ProvisionalBit);
            ZDataValue ownFirst;
            // With an unchanged start the set can simply be extended to the new end. If it started
            // at 0 and the sources now start at -5, or if the replace flag is set, the range is
            // laid out anew.
            const bool keepsStart =
                dataSet->GetFullDataCount() > 0 && !Failed(dataSet->GetFullIndependentAtIndex(0, ownFirst)) &&
                ZIndependentMeasurement::NearlyEqual(ownFirst.ToDouble(), smallest.ToDouble(),
                                                     m_column.m_valueTolerance);
            code = keepsStart && !m_column.m_replaceFlag
                       ? dataSet->ExtendDataToValue(largest, provisional, true)
                       : dataSet->ResetDataRange(smallest, largest, provisional, true);
        }
    } else {
        // The writes below only put values in place, so old stamps that no source has any more
        // must be cleared beforehand.
        if (m_column.m_replaceFlag)
            dataSet->ClearAllData(true);
        // A single source needs no merging: the own set mirrors it index by index, so value number
        // 700 of the source is written at own index 700.
        if (sources.size() == 1) {
            ZDataSet* source = sources.front();
            const uint32_t count = source->GetFullDataCount();
            if (count == 0) {
                dataSet->ClearAllData(true);
            } else {
                // An unusable from, or one the source has no index for, means starting at the
                // beginning.
                uint32_t at = 0;
                if (Orderable(from)) {
                    at = source->FindIndexOfValue(from);
                    if (at == ZDataSet::NoIndex)
                        at = 0;
                }
                QVector<ZDataValue> block;
                while (at < count) {
                    uint32_t n = std::min(ZIndependentMeasurement::BlockSize, count - at);
                    code = source->GetFullIndependentAtIndices(at, n, block);
                    // An empty read must count as an error, or at would never advance and the loop
                    // would not end.
                    if (!Failed(code) && n == 0)
                        code = DataError::InvalidIndex;
                    if (!Failed(code))
                        code = dataSet->WriteBlock(at, block, block, true, true);
                    if (Failed(code)) {
                        message =
                            QStringLiteral("ZIndependentMeasurement::UpdateDataSet: Error reading data set "
                                           "from one and only association's set, error = %1(%2)");
                        break;
                    }
                    at += n;
                }
            }
        } else if (!sources.isEmpty()) {
            MergeSources(*dataSet, sources, from, message, code);
        }
    }
    if (!preview)
        dataSet->SetGrowing(wasGrowing);
    // Looked up again instead of reusing the first iterator, which would not survive a removal of
    // the entry during the fill. Reset() makes the cache take its count and last value from the
    // refilled data set.
    buffer = m_column.m_workBuffers.find(id);
    if (buffer != m_column.m_workBuffers.end())
        buffer->second->Reset();
    if (!message.isEmpty())
        qDebug().noquote() << Described(message, code);
}

// Merges several sources in one pass: one cursor per source, the smallest current stamp goes to
// the output, and every cursor standing on that stamp moves on. Failures come back through message
// and code; blocks already written then stay.
void ZIndependentDataSetFiller::MergeSources(ZDataSet& own, const QList<ZDataSet*>& sources,
                                             const ZDataValue& from, QString& message, DataError& code)
{
    // Where the merge starts again: the earliest of the given value, the own
    // last value and the sources' last values.
    ZDataValue restart = from;
    const uint32_t ownCount = own.GetFullDataCount();
    if (ownCount > 0) {
        ZDataValue ownLast;
        code = own.GetFullIndependentAtIndex(ownCount - 1, ownLast);
        if (Failed(code)) {
            message = QStringLiteral(
                "ZIndependentMeasurement::UpdateDataSet: Error getting my last independent value.");
            return;
        }
        // With an orderable from, only the own last value can move the restart earlier: from 50
        // and own last 40 restart at 40. The sources' last values are looked at only when from
        // gives no position: own last 100 and source lasts 90 and 120 restart at 90.
        if (Orderable(from)) {
            if (Orderable(ownLast) && ownLast.ToDouble() < from.ToDouble())
                restart = ownLast;
        } else {
            restart = ownLast;
            for (ZDataSet* source : sources) {
                const uint32_t count = source->GetFullDataCount();
                if (count == 0)
                    continue;
                ZDataValue last;
                code = source->GetFullIndependentAtIndex(count - 1, last);
                if (Failed(code)) {
                    message =
                        QStringLiteral("ZIndependentMeasurement::UpdateDataSet: Error getting work set last "
                                       "independent value.");
                    return;
                }
                if (Orderable(last) && (!Orderable(restart) || last.ToDouble() < restart.ToDouble()))
                    restart = last;
            }
        }
    }
    std::vector<Cursor> cursors;
    for (ZDataSet* source : sources) {
        Cursor cursor;
        cursor.dataSet = source;
        cursor.count = source->GetFullDataCount();
        if (cursor.count == 0)
            continue;
        // Starting at 0 is the fallback when there is no restart value or the source has no usable
        // index for it. It costs a longer merge, but position stays below count as ReadBlock()
        // needs.
        uint32_t start = 0;
        if (Orderable(restart)) {
            start = source->FindIndexOfValue(restart);
            if (start == ZDataSet::NoIndex || start >= cursor.count)
                start = 0;
        }
        cursor.position = cursor.bufferStart = start;
        const DataError error = cursor.ReadBlock();
        // A source whose first block cannot be read is left out and the others are still merged,
        // whereas a failure in a later block ends the whole merge.
        if (Failed(error)) {
            qDebug().noquote() << Described(
                QStringLiteral("ZIndependentMeasurement::FillDataSet: Error loading first "
                               "block of data into work buffer, error = %1(%2)"),
                error);
            continue;
        }
        cursors.push_back(std::move(cursor));
    }

    QVector<ZDataValue> output;
    output.reserve(int(std::min<uint32_t>(ZIndependentMeasurement::BlockSize, 4096)));
    // Set by the first write and then advanced by each block's size, so the blocks lie without
    // gaps. If the own set holds 10, 20, 30 and the first stamp out is 20, writing begins at index
    // 1, and after a block of three continues at 4.
    uint32_t writeIndex = ZDataSet::NoIndex;
    const auto write = [&](bool last) {
        if (output.isEmpty())
            return true;
        if (writeIndex == ZDataSet::NoIndex)
            writeIndex = ownCount == 0 ? 0 : LowerBound(own, output.constFirst().ToDouble());
        code = own.WriteBlock(writeIndex, output, output, last, true);
        if (Failed(code)) {
            message =
                QStringLiteral("ZIndependentMeasurement::FillDataSet: Error modifying data in my data set, "
                               "error = %1(%2)");
            return false;
        }
        writeIndex += uint32_t(output.size());
        output.resize(0);
        return true;
    };
    for (;;) {
        // Points into a cursor's buffer. It stays valid through the scan because a refill replaces
        // only the buffer of the cursor being scanned, before its value is compared.
        const ZDataValue* smallest = nullptr;
        for (Cursor& cursor : cursors) {
            while (cursor.HasCurrent()) {
                if (!cursor.Buffered()) {
                    const DataError error = cursor.ReadBlock();
                    if (Failed(error)) {
                        code = error;
                        message =
                            QStringLiteral("ZIndependentMeasurement::UpdateDataSet: Error loading subsequent "
                                           "block of data into work buffer, error = %1(%2)");
                        return;
                    }
                }
                // Stamps that cannot be ordered are left out.
                if (Orderable(cursor.Current()))
                    break;
                ++cursor.position;
            }
            if (!cursor.HasCurrent())
                continue;
            const ZDataValue& current = cursor.Current();
            // Only a value smaller by more than the tolerance takes over, so among near-equal
            // stamps the one from the earlier source is kept.
            if (!smallest || current.ToDouble() < smallest->ToDouble() - m_column.m_valueTolerance)
                smallest = &current;
        }
        if (!smallest) {
            write(true);
            return;
        }
        const ZDataValue value = *smallest;
        // A full block is written only when another value is waiting to follow it. The final
        // write(true) therefore has at least one value left whenever anything was merged.
        if (output.size() >= int(ZIndependentMeasurement::BlockSize) && !write(false))
            return;
        output.append(value);
        // With cursors at 5, 5 and 7, the 5 is written once, the first two move on and the third
        // waits. The cursor that supplied the value matches itself, so every round makes progress.
        for (Cursor& cursor : cursors) {
            if (cursor.HasCurrent() && cursor.Buffered() &&
                ZIndependentMeasurement::NearlyEqual(cursor.Current().ToDouble(), value.ToDouble(),
                                                     m_column.m_valueTolerance))
                ++cursor.position;
        }
    }
}

// Adds the source's samples from first to last, both included, to the own data set. It does
// nothing if a data set is null or the range is reversed.
void ZIndependentDataSetFiller::MergeNewData(ZDataSet* own, ZDataSet* source, uint32_t first, uint32_t last)
{
    if (!own || !source || first > last)
        return;
    const bool copy = own->GetSamplingMode() == ZIndependentMeasurement::ReplayMode ||
                      own->GetDataGroup() == ZDataMeasurement::CreatedDataGroup;
    // For uniform spacing the ends of the new samples are enough, and the data set is changed
    // directly without the cache.
    if (!copy && own->HasUniformIndependentSpacing()) {
        ZDataValue firstValue;
        ZDataValue lastValue;
        if (Failed(source->GetFullIndependentAtIndex(first, firstValue)) ||
            Failed(source->GetFullIndependentAtIndex(last, lastValue)) || !Orderable(firstValue) ||
            !Orderable(lastValue))
            return;
        const bool provisional = lastValue.HasAttributes(ZDataValue::ProvisionalBit);
        const uint32_t count = own->GetFullDataCount();
        if (count == 0) {
            own->ResetDataRange(firstValue, lastValue, provisional, true);
            return;
        }
        ZDataValue ownFirst;
        ZDataValue ownLast;
        if (Failed(own->GetFullIndependentAtIndex(0, ownFirst)) ||
            Failed(own->GetFullIndependentAtIndex(count - 1, ownLast)))
            return;
        // If the own start is not later than the new one, extending is enough. Own 0 to 10 with
        // new 8 to 15 is extended to 15; with new -5 to 3 the range is reset to -5 to 10.
        const bool startStays =
            ownFirst.ToDouble() <= firstValue.ToDouble() + ZIndependentMeasurement::IndependentTolerance;
        ZDataValue low = startStays ? ownFirst : firstValue;
        ZDataValue high =
            lastValue.ToDouble() > ownLast.ToDouble() + ZIndependentMeasurement::IndependentTolerance
                ? lastValue
                : ownLast;
        if (startStays)
            own->ExtendDataToValue(high, provisional, true);
        else
            own->ResetDataRange(low, high, provisional, true);
        return;
    }

    DataSetCache* buffer = m_column.GetWorkBuffer(*own);
    // The read buffer of the last merge is reused, up to a few polls' worth
    // (a nested merge finds it taken and reads into a new one).
    QVector<ZDataValue> block;
    block.swap(m_column.m_mergeBlock);
    // Hands the read buffer back on every way out of the function. It is declared after block, so
    // its destructor runs while block still exists. An oversized buffer is not kept, nor one no
    // larger than what a nested merge has already given back.
    struct GiveBack
    {
        QVector<ZDataValue>& block;
        QVector<ZDataValue>& kept;
        ~GiveBack()
        {
            if (block.capacity() <= int(ZIndependentMeasurement::KeptReadCapacity) &&
                kept.capacity() < block.capacity())
                kept.swap(block);
        }
    } giveBack{block, m_column.m_mergeBlock};
    uint32_t ask = std::min(last - first + 1, ZIndependentMeasurement::BlockSize);
    for (uint32_t at = first; at <= last;) {
        uint32_t n = ask;
        // A read error ends the merge; what is buffered is written back later.
        if (Failed(source->GetFullIndependentAtIndices(at, n, block)) || n == 0)
            return;
        // Copied stamps are appended as they come, without search or comparison, so repeats
        // survive.
        if (copy) {
            if (Failed(buffer->AppendBlock(block, block)))
                return;
        } else {
            // The common case, stamps after or among the newest ones: one pass.
            DataError merged = DataError::NoError;
            // MergeTail() works only on a window that reaches the data set's end, so an empty
            // window is first moved to the last sample.
            if (buffer->GetBufferedCount() == 0 && buffer->GetSampleCount() > 0)
                buffer->Load(buffer->GetSampleCount() - 1);
            // A false answer means nothing was changed, so the same block can go through the
            // value-by-value way below.
            if (buffer->GetSampleCount() > 0 &&
                buffer->MergeTail(block, ZIndependentMeasurement::IndependentTolerance, merged)) {
                at += n;
                ask = n;
                continue;
            }
            uint32_t hint = 0;
            // Minus one, read as unsigned in the search, is 4,294,967,295 and so not below 100.
            // The first value of the block is therefore placed by bisection, and its neighbours
            // can then be found by a short scan from hint.
            buffer->SetLastSearchDistance(-1);
            for (ZDataValue& v : block) {
                if (!Orderable(v))
                    continue;
                if (buffer->GetSampleCount() == 0) {
                    buffer->AppendValue(v);
                    continue;
                }
                bool found = false;
                bool pastEnd = false;
                const uint32_t index = m_column.FindIndependentIndex(*buffer, v, hint, found, pastEnd);
                // A stamp already present is not added again; the next search starts just behind
                // it.
                if (found) {
                    hint = index + 1;
                } else if (pastEnd) {
                    if (Failed(buffer->AppendValue(v)))
                        break;
                    hint = buffer->GetSampleCount();
                } else if (index != ZDataSet::NoIndex) {
                    // index is the place of the first larger value, so inserting there keeps the
                    // set ascending.
                    if (Failed(buffer->InsertAt(index, v, v)))
                        break;
                    hint = index + 1;
                }
            }
        }
        at += n;
        ask = n;
        // If the range reaches the largest 32-bit index, adding n can wrap at to 0, which would
        // still satisfy the loop condition.
        if (at == 0)
            break;
    }
    const DataError error = buffer->Flush();
    if (Failed(error))
        qWarning().noquote() << QStringLiteral(
                                    "ZIndependentMeasurement::MergeNewData: %1 values of data set %2 kept "
                                    "for a later write-back, error = %3")
                                    .arg(buffer->GetBufferedCount())
                                    .arg(own->GetDataSetID().toString())
                                    .arg(ZData::DataErrorToString(error));
}

// Finds the place of v in three steps: against the last value, by a short scan from hint, then by
// bisection. It answers the index of an equal value (found), the count (pastEnd), or the index to
// insert before. NoIndex means an empty set, a v that cannot be ordered, or a failed read.
uint32_t ZIndependentDataSetFiller::FindIndependentIndex(DataSetCache& buffer, ZDataValue& v, uint32_t hint,
                                                         bool& found, bool& pastEnd)
{
    found = pastEnd = false;
    const uint32_t count = buffer.GetSampleCount();
    if (count == 0 || !Orderable(v))
        return ZDataSet::NoIndex;
    const double x = v.ToDouble();
    ZDataValue lastValue;
    buffer.GetLastValue(lastValue);
    if (Orderable(lastValue)) {
        if (x > lastValue.ToDouble() &&
            !ZIndependentMeasurement::NearlyEqual(x, lastValue.ToDouble(),
                                                  ZIndependentMeasurement::IndependentTolerance)) {
            // The usual case for new stamps, decided from the cached last value without reading
            // the window: after a last value of 100, 105 belongs at index count.
            pastEnd = true;
            return count;
        }
        if (ZIndependentMeasurement::NearlyEqual(x, lastValue.ToDouble(),
                                                 ZIndependentMeasurement::IndependentTolerance)) {
            found = true;
            // Makes the distance stored at the end 0, so the next search may scan.
            hint = count - 1;
        }
    }
    uint32_t result = found ? count - 1 : ZDataSet::NoIndex;
    bool decided = found;
    // The cast sends negative distances to the bisection as well, since they become huge; only 0
    // to 99 allow the scan.
    if (!decided && uint32_t(buffer.GetLastSearchDistance()) < 100) {
        // The scan looks forward only and so relies on hint lying at or before the place of v.
        // With 10, 20, 30 from index 40 on, 20 is found at 41, while 25 stops at the 30 and gets
        // 42.
        for (uint32_t i = hint; i < count && i < hint + 100; ++i) {
            ZDataValue at;
            if (Failed(buffer.GetDataAtIndex(i, at)))
                return ZDataSet::NoIndex;
            if (ZIndependentMeasurement::NearlyEqual(at.ToDouble(), x,
                                                     ZIndependentMeasurement::IndependentTolerance)) {
                found = decided = true;
                result = i;
                break;
            }
            if (at.ToDouble() > x) {
                decided = true;
                result = i;
                break;
            }
        }
    }
    if (!decided) {
        uint32_t low = ZDataSet::NoIndex;
        uint32_t high = ZDataSet::NoIndex;
        // Moves the window to where v belongs; low and high are both valid indexes, so high is a
        // candidate too.
        buffer.FindRange(v, low, high);
        if (low == ZDataSet::NoIndex)
            return ZDataSet::NoIndex;
        while (high > low) {
            const uint32_t middle = low + (high - low) / 2;
            ZDataValue at;
            if (Failed(buffer.GetDataAtIndex(middle, at)))
                return ZDataSet::NoIndex;
            if (ZIndependentMeasurement::NearlyEqual(at.ToDouble(), x,
                                                     ZIndependentMeasurement::IndependentTolerance)) {
                found = true;
                low = middle;
                break;
            }
            if (x > at.ToDouble())
                low = middle + 1;
            else
                high = middle;
        }
        result = low;
        // The loop can end on a candidate it never compared. With 10, 20, 30 at 0 to 2, both 25
        // and 35 end at index 2: 25 stays there, before the 30, while 35 goes on to 3.
        if (!found) {
            // The last candidate itself: equal, or the value lies after it.
            ZDataValue at;
            if (Failed(buffer.GetDataAtIndex(result, at)))
                return ZDataSet::NoIndex;
            if (ZIndependentMeasurement::NearlyEqual(at.ToDouble(), x,
                                                     ZIndependentMeasurement::IndependentTolerance))
                found = true;
            else if (x > at.ToDouble())
                ++result;
        }
    }
    // A provisional v replaces an equal stored value that lacks the mark, so the mark is carried
    // over although no stamp is added.
    if (found && v.HasAttributes(ZDataValue::ProvisionalBit)) {
        ZDataValue at;
        if (!Failed(buffer.GetDataAtIndex(result, at)) && !at.HasAttributes(ZDataValue::ProvisionalBit))
            buffer.SetAt(result, v, v);
    }
    // The unsigned difference becomes a signed distance: result 38 with hint 40 gives -2, result
    // 160 gives 120. Either makes the next search skip the scan.
    buffer.SetLastSearchDistance(int32_t(result - hint));
    return result;
}
