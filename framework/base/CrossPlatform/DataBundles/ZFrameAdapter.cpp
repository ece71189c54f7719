/*
 * Presents a window of the upstream rows as a column of its own that starts at index 0. Recompute
 * turns the origin and the two extents into an upstream index range, and the reads by index pass
 * through ToUpstream to shift and check their index against it. Change events travel the other
 * way: RaiseDataChanged clips them to the range, shifts them to frame indices and ends the frame
 * once its last row is reached. Ending a frame keeps the range, so its rows stay readable until
 * ResetFrame or the next StartFrame.
 */
#include "DataBundles/ZFrameAdapter.h"

#include <algorithm>
#include <cmath>

using ZData::DataError;

ZFrameAdapter::ZFrameAdapter(bool relative, bool keep)
    : ZDataAdapter(DefaultRank), m_relative(relative), m_keep(keep)
{
}

// The event is raised in the destructor body, while this class's members still exist; handlers
// must drop their reference to the adapter here.
ZFrameAdapter::~ZFrameAdapter()
{
    if (GoingAway.GetHandlerCount() > 0)
        GoingAway.Raise(*this);
}

void ZFrameAdapter::GetDescriptor(ZDataAdapterDescriptor& descriptor) const
{
    descriptor = ZDataAdapterDescriptor();
    descriptor.type = AdapterType;
    descriptor.rank = static_cast<int>(GetRank());
}

// Without an upstream the earlier bounds and indices stay as they were.
void ZFrameAdapter::Recompute()
{
    ZDataAdapter* upstream = GetUpstreamAdapter();
    if (!upstream)
        return;
    m_lower = m_origin - m_before;
    m_upper = m_origin + m_after;
    m_first = static_cast<int>(upstream->FindIndependentIndex(ZDataValue(m_lower), true, false));
    m_last = static_cast<int>(upstream->FindIndependentIndex(ZDataValue(m_upper), false, false));
}

void ZFrameAdapter::SetExtents(double before, double after)
{
    m_before = before;
    m_after = after;
    Recompute();
    const uint32_t count = GetDataCount();
    if (count == 0)
        return;
    // The range is given in upstream indices because this class's own RaiseDataChanged does the
    // shift. It follows that nothing is announced unless a frame runs, and that a frame whose last
    // row is already there ends here.
    const uint32_t first = static_cast<uint32_t>(m_first);
    ZData::ZDataChangedEventArgs args(first, first + count - 1, ZData::DataChangeType::Modified, true);
    RaiseDataChanged(*this, args);
}

void ZFrameAdapter::StartFrame(double origin)
{
    m_origin = origin;
    // The range and both flags are set before the event, so a handler can already read the new
    // frame.
    Recompute();
    m_active = true;
    m_valid = true;
    RaiseDataCollectionStarted(*this);
}

void ZFrameAdapter::EndFrame()
{
    Finish();
}

void ZFrameAdapter::Finish()
{
    // Cleared before the event, so handlers see the frame as complete; m_valid stays set and keeps
    // the reads working.
    m_active = false;
    RaiseDataCollectionEnded(*this);
}

// Raises no event, even for a running frame, and keeps the extents for the next StartFrame.
void ZFrameAdapter::ResetFrame()
{
    m_valid = false;
    m_active = false;
    m_first = -1;
    m_last = -1;
    m_origin = 0.0;
    m_lower = 0.0;
    m_upper = 0.0;
}

void ZFrameAdapter::GetFrameRange(int& first, int& last) const
{
    first = m_first;
    last = m_last;
}

void ZFrameAdapter::RaiseDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args)
{
    if (!m_active)
        return;
    // Indices compare as unsigned numbers: a last index of -1 is unbounded.
    const uint32_t first = static_cast<uint32_t>(m_first);
    const uint32_t last = static_cast<uint32_t>(m_last);
    const uint32_t changeFirst = args.GetFirstIndex();
    const uint32_t changeLast = args.GetLastIndex();
    if (changeLast < first && changeFirst > last) {
        Finish();
        return;
    }
    // For a frame at 100..199, a change of 90..120 is relayed as 0..20, and one of 180..250 as
    // 80..99.
    const uint32_t b = std::max(changeFirst, first);
    const uint32_t c = std::min(changeLast, last);
    // A change wholly outside the frame shows nothing of it.
    if (b <= c && DataChanged.GetHandlerCount() > 0) {
        ZData::ZDataChangedEventArgs inFrame = args.Relayed(b - first, c - first, args.GetChangeType());
        ZDataAdapter::RaiseDataChanged(sender, inFrame);
    }
    // A change wholly past the frame also gives c = last, so it ends the frame although nothing
    // was relayed.
    if (c >= last)
        Finish();
}

// ---- reads ----

bool ZFrameAdapter::ToUpstream(uint32_t index, uint32_t& upstreamIndex) const
{
    if (!m_valid || m_first < 0)
        return false;
    upstreamIndex = index + static_cast<uint32_t>(m_first);
    // The first test catches a sum that wrapped round. In a frame at 100..199, index 99 maps to
    // 199 and index 100 is refused; a last index of -1 compares as the largest number and sets no
    // upper limit.
    return upstreamIndex >= index && upstreamIndex <= static_cast<uint32_t>(m_last);
}

void ZFrameAdapter::MakeRelative(ZDataValue& value) const
{
    if (m_relative && value.IsRealNumber())
        value -= m_origin;
}

uint32_t ZFrameAdapter::GetDataCount() const
{
    ZDataAdapter* upstream = GetUpstreamAdapter();
    if (!upstream || !m_valid || m_first < 0)
        return 0;
    const uint32_t n = upstream->GetDataCount();
    if (n == 0)
        return 0;
    // While the frame fills, the data end before it does: a frame at 100..199 over 150 rows counts
    // 50, and over 80 rows counts 0.
    const uint32_t end = std::min(n - 1, static_cast<uint32_t>(m_last));
    const uint32_t first = static_cast<uint32_t>(m_first);
    return end >= first ? end - first + 1 : 0;
}

DataError ZFrameAdapter::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    uint32_t absolute = 0;
    if (!ToUpstream(index, absolute))
        return DataError::InvalidIndex;
    const DataError result = ZDataAdapter::GetDataAtIndex(absolute, value);
    if (result == DataError::NoError)
        MakeRelative(value);
    return result;
}

DataError ZFrameAdapter::GetDataAtIndices(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) const
{
    uint32_t absolute = 0;
    if (!ToUpstream(first, absolute))
        return DataError::InvalidIndex;
    // Trims the request to the rows left in the frame: from frame index 90 of 100..199 at most 10
    // can be read.
    count = std::min(count, static_cast<uint32_t>(m_last) - absolute + 1);
    const DataError result = ZDataAdapter::GetDataAtIndices(absolute, count, values);
    for (ZDataValue& value : values)
        MakeRelative(value);
    return result;
}

DataError ZFrameAdapter::GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const
{
    if (!m_valid || !x.IsRealNumber())
        return DataError::InvalidValue;
    const double key = x.ToDouble();
    // x is compared in upstream units, even in relative mode. The negated form also refuses NaN.
    if (!(key >= m_lower && key <= m_upper))
        return DataError::InvalidValue;
    const DataError result = ZDataAdapter::GetDataAtValue(x, index, value);
    if (result == DataError::NoError) {
        // The base call answers with an upstream index, which callers of this class must not see.
        index -= static_cast<uint32_t>(m_first);
        MakeRelative(value);
    }
    return result;
}

DataError ZFrameAdapter::GetLastData(ZDataValue& value) const
{
    ZDataAdapter* upstream = GetUpstreamAdapter();
    if (!m_valid || !upstream)
        return upstream ? DataError::InvalidIndex : DataError::NoDataConnection;
    const uint32_t n = upstream->GetDataCount();
    if (n == 0)
        return DataError::InvalidIndex;
    // Takes the newest row while the frame fills and the frame's last row once the data have
    // passed it.
    const DataError result = upstream->GetDataAtIndex(std::min(n - 1, static_cast<uint32_t>(m_last)), value);
    if (result == DataError::NoError)
        MakeRelative(value);
    return result;
}

DataError ZFrameAdapter::GetIndependentAtIndex(uint32_t index, ZDataValue& value) const
{
    uint32_t absolute = 0;
    if (!ToUpstream(index, absolute))
        return DataError::InvalidIndex;
    // Independent values keep their upstream scale; the origin is not subtracted, whatever the
    // mode.
    return ZDataAdapter::GetIndependentAtIndex(absolute, value);
}

DataError ZFrameAdapter::GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                                 QVector<ZDataValue>& values) const
{
    uint32_t absolute = 0;
    if (!ToUpstream(first, absolute))
        return DataError::InvalidIndex;
    count = std::min(count, static_cast<uint32_t>(m_last) - absolute + 1);
    return ZDataAdapter::GetIndependentAtIndices(absolute, count, values);
}

DataError ZFrameAdapter::GetStringAtIndex(uint32_t, ZStringValue&) const
{
    return DataError::InvalidOperation;
}

DataError ZFrameAdapter::GetStringAtValue(const ZDataValue&, uint32_t&, ZStringValue&) const
{
    return DataError::InvalidOperation;
}

DataError ZFrameAdapter::GetLastString(ZStringValue&) const
{
    return DataError::InvalidOperation;
}
