/*
 * Shows a column's first P1 entries and, after them, a window onto its newest entries that slides
 * as the upstream grows. Refresh() derives the window from the upstream's total and stored counts,
 * and the reads, searches and change events use the resulting offset to convert between shown and
 * upstream rows. It must therefore run after the upstream or its counts change and before rows are
 * converted. Leading entries that carry the preview mark read as empty, while window entries keep
 * theirs.
 */
#include "DataAdapters/ZPreviewDataSlidingWindowAdapter.h"

#include <algorithm>

using ZData::DataError;

namespace {

// A leading value that is itself a preview stand-in is shown as no value.
template <class Value> void DropPreviewValue(Value& value)
{
    if (value.GetAttributes() & ZDataValue::ProvisionalBit)
        value.Clear();
}

// One shown value: read reads the upstream index; a leading one that is a
// preview stand-in reads as no value.
template <class Value, class Read>
DataError ReadShown(uint32_t upstreamIndex, bool leading, Value& value, Read read)
{
    // Clearing first means a read that fails without writing leaves no old value behind.
    value.Clear();
    const DataError error = read(upstreamIndex, value);
    if (error == DataError::NoError && leading)
        DropPreviewValue(value);
    return error;
}

// Turns an upstream search's answer into the window's: a value found before
// the window (index below skip) is ValueNotFound with index 0xFFFFFFFF.
template <class Value> DataError ToWindow(DataError error, uint32_t skip, uint32_t& index, Value& value)
{
    // A failed search is passed back as it came, with its index not shifted.
    if (error != DataError::NoError)
        return error;
    if (index < skip) {
        value.Clear();
        index = ZDataAdapter::NoIndex;
        return DataError::ValueNotFound;
    }
    // With 5 entries skipped, upstream index 12 becomes row 7.
    index -= skip;
    return DataError::NoError;
}

} // namespace

ZPreviewDataSlidingWindowAdapter::ZPreviewDataSlidingWindowAdapter() : ZPreviewDataSlidingWindowAdapter(0, 0)
{
}

ZPreviewDataSlidingWindowAdapter::ZPreviewDataSlidingWindowAdapter(uint32_t leadingCount, uint32_t windowSize)
    : ZDataAdapter(PreviewRank), m_leading(leadingCount), m_windowSize(windowSize)
{
    Refresh();
}

void ZPreviewDataSlidingWindowAdapter::Refresh()
{
    uint32_t count = 0;
    uint32_t stored = 0;
    ZDataAdapter::GetDataCounts(count, stored);
    m_stored = stored;
    m_end = m_windowSize + stored;
    // With 10 stored entries, a window of 20 and 35 in total, m_end is 30 and m_skip is 5, so row
    // 29 shows upstream entry 34. At 30 entries or fewer nothing is skipped, and the test keeps
    // the unsigned difference from wrapping.
    m_skip = m_end < count ? count - m_end : 0;
}

QString ZPreviewDataSlidingWindowAdapter::GetDebugText() const
{
    // The size printed is m_end, the upper limit of the window, which can exceed GetDataCount()
    // while the upstream is still short.
    return QStringLiteral("PreviewSlidingWindow\nOffset=%1,size=%2").arg(m_skip).arg(m_end);
}

ZDataAdapter* ZPreviewDataSlidingWindowAdapter::Clone() const
{
    auto* copy = new ZPreviewDataSlidingWindowAdapter(m_leading, m_windowSize);
    copy->SetRank(GetRank());
    // The constructor's Refresh() worked from the new object's own counts, so this window is
    // copied over the result.
    copy->m_stored = m_stored;
    copy->m_end = m_end;
    copy->m_skip = m_skip;
    return copy;
}

void ZPreviewDataSlidingWindowAdapter::GetDescriptor(ZDataAdapterDescriptor& descriptor) const
{
    descriptor = ZDataAdapterDescriptor();
    descriptor.type = AdapterType;
    descriptor.rank = int(GetRank());
    descriptor.parameter1 = m_leading;
    descriptor.parameter2 = m_windowSize;
    descriptor.parameter3 = QVariant();
}

// Neither parameter setter raises DataChanged; a caller that needs the view redrawn has to see to
// that itself.
void ZPreviewDataSlidingWindowAdapter::SetParameter1(QVariant value)
{
    const uint32_t leading = value.toUInt();
    if (leading == m_leading)
        return;
    m_leading = leading;
    Refresh();
}

void ZPreviewDataSlidingWindowAdapter::SetParameter2(QVariant value)
{
    m_windowSize = value.toUInt();
    Refresh();
}

void ZPreviewDataSlidingWindowAdapter::RaiseDataChanged(ZData::IDataRead&, ZData::ZDataChangedEventArgs& args)
{
    // Runs before the handler check so that the window follows the upstream even when nobody
    // listens.
    Refresh();
    if (DataChanged.GetHandlerCount() == 0)
        return;
    // Marked changes go on with the same argument object and with upstream indices, not converted
    // to rows.
    if (args.GetOwnerFlag() || args.HasResetMark()) {
        DataChanged.Raise(*this, args);
        return;
    }
    // A new value moves the whole window: every shown value from the change on.
    const uint32_t first = std::min(args.GetFirstIndex(), m_leading);
    uint32_t last = args.GetLastIndex();
    // With P1 10, m_skip 5 and m_end 30, a new upstream entry 34 is relayed as rows 10 to 29. A
    // last index below m_skip cannot be shifted without wrapping, so the range then runs to the
    // window's end.
    if (last >= m_leading)
        last = last >= m_skip ? std::min(last - m_skip, m_end - 1) : m_end - 1;
    // Sent as Modified even for an append, because existing rows take on other values when the
    // window slides.
    ZData::ZDataChangedEventArgs relayed = args.Relayed(first, last, ZData::DataChangeType::Modified);
    DataChanged.Raise(*this, relayed);
}

void ZPreviewDataSlidingWindowAdapter::SetUpstreamAdapter(ZDataAdapter* adapter)
{
    // The link has to be in place first, since Refresh() reads the counts through it. Detaching
    // with null keeps the old window figures; GetDataCount() and the block reads check for a
    // missing upstream themselves.
    ZDataAdapter::SetUpstreamAdapter(adapter);
    if (adapter)
        Refresh();
}

uint32_t ZPreviewDataSlidingWindowAdapter::GetDataCount() const
{
    if (!GetUpstreamAdapter())
        return 0;
    uint32_t count = 0;
    uint32_t stored = 0;
    ZDataAdapter::GetDataCounts(count, stored);
    // Entries beyond the stored ones are the fresh ones. With P1 and the stored count both 10 and
    // a window of 20, a total of 18 gives 18 rows, and a total of 35 gives 30, the limit set by
    // m_end.
    const uint32_t fresh = count > stored ? count - stored : 0;
    return std::min(m_leading + fresh, m_end);
}

DataError ZPreviewDataSlidingWindowAdapter::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    // Whether a row is a leading one is judged by its shown index, not by the upstream index it
    // maps to.
    return ReadShown(
        ToUpstream(index), index < m_leading, value,
        [this](uint32_t upstream, ZDataValue& read) { return ZDataAdapter::GetDataAtIndex(upstream, read); });
}

DataError ZPreviewDataSlidingWindowAdapter::GetStringAtIndex(uint32_t index, ZStringValue& value) const
{
    return ReadShown(ToUpstream(index), index < m_leading, value,
                     [this](uint32_t upstream, ZStringValue& read) {
                         return ZDataAdapter::GetStringAtIndex(upstream, read);
                     });
}

DataError ZPreviewDataSlidingWindowAdapter::GetIndependentAtIndex(uint32_t index, ZDataValue& value) const
{
    return ReadShown(ToUpstream(index), index < m_leading, value,
                     [this](uint32_t upstream, ZDataValue& read) {
                         return ZDataAdapter::GetIndependentAtIndex(upstream, read);
                     });
}

// Serves both block reads: the leading part and the window part are fetched separately and joined,
// as they need not be adjacent upstream. The index is checked before the connection, so a row past
// the end gives InvalidIndex even without an upstream.
DataError ZPreviewDataSlidingWindowAdapter::ReadRange(uint32_t first, uint32_t& count,
                                                      QVector<ZDataValue>& values, bool independent) const
{
    if (first == NoIndex || first >= m_end)
        return DataError::InvalidIndex;
    if (!GetUpstreamAdapter())
        return DataError::NoDataConnection;
    // Never past the window's end.
    uint32_t wanted = std::min(count, m_end - first);
    values.clear();
    if (wanted == 0) {
        count = 0;
        return DataError::NoError;
    }
    // The qualified calls go to the base class; the overrides would lead back into ReadRange().
    auto read = [&](uint32_t from, uint32_t& n, QVector<ZDataValue>& out) {
        return independent ? ZDataAdapter::GetIndependentAtIndices(from, n, out)
                           : ZDataAdapter::GetDataAtIndices(from, n, out);
    };
    uint32_t next = first;
    if (first < m_leading) {
        const uint32_t lead = std::min(wanted, m_leading - first);
        uint32_t n = lead;
        QVector<ZDataValue> leading;
        if (read(first, n, leading) == DataError::NoError) {
            for (ZDataValue& value : leading)
                DropPreviewValue(value);
            values = leading;
        }
        // Pads a short or failed leading read with empty values, so that the window entries
        // appended next land on their proper rows.
        values.resize(int(lead));
        next = first + lead;
        wanted -= lead;
    }
    DataError error = DataError::NoError;
    if (wanted > 0) {
        // A data read starts no earlier than the first entry after the stored ones, while an
        // independent read just adds the offset. With next 3, 10 stored and 5 skipped, the data
        // read begins at upstream entry 15 and the independent read at 8.
        const uint32_t from = m_skip + (independent ? next : std::max(next, m_stored));
        uint32_t n = wanted;
        QVector<ZDataValue> window;
        error = read(from, n, window);
        if (error == DataError::NoError)
            values += window;
    }
    count = uint32_t(values.size());
    // An error is reported only when nothing was gathered. If the leading part was filled and the
    // window read failed, the caller gets NoError with count cut to the leading rows.
    return values.isEmpty() ? error : DataError::NoError;
}

DataError ZPreviewDataSlidingWindowAdapter::GetDataAtIndices(uint32_t first, uint32_t& count,
                                                             QVector<ZDataValue>& values) const
{
    return ReadRange(first, count, values, false);
}

DataError ZPreviewDataSlidingWindowAdapter::GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                                                    QVector<ZDataValue>& values) const
{
    return ReadRange(first, count, values, true);
}

DataError ZPreviewDataSlidingWindowAdapter::GetDataAtValue(const ZDataValue& x, uint32_t& index,
                                                           ZDataValue& value) const
{
    // ToWindow() takes index and value by reference, so it sees what the search wrote although
    // both are arguments of the same call.
    return ToWindow(ZDataAdapter::GetDataAtValue(x, index, value), m_skip, index, value);
}

DataError ZPreviewDataSlidingWindowAdapter::GetStringAtValue(const ZDataValue& x, uint32_t& index,
                                                             ZStringValue& value) const
{
    // Text searches shift the found index by the same offset as number searches, so both answer in
    // shown rows.
    return ToWindow(ZDataAdapter::GetStringAtValue(x, index, value), m_skip, index, value);
}
