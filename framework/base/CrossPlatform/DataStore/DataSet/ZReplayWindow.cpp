/*
 * Keeps a running replay as one number, the count of leading samples that are visible, so what
 * readers see is a prefix of the time column. Begin shows everything and takes over the control;
 * MoveTo shifts the boundary and reports the samples crossing it; Update recomputes the boundary
 * after the samples themselves changed. End reports what is still hidden and, through Abandon,
 * drops the control and hands it back. The segment list is passed in on calls that need it and is
 * not kept.
 */
#include "DataStore/DataSet/ZReplayWindow.h"

#include "DataStore/Contracts/IDataReplayControl.h"
#include "DataStore/DataSet/ZDataSegmentList.h"
#include "DataStore/DataSet/ZStreamBlockScanner.h"
#include "DataStore/Storage/IDataStorage.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Foundation/Numerics/NumericUtilities.h"

#include <algorithm>

using ZData::DataChangeType;

namespace {

bool Read(const ZDataSegmentList& segments, uint32_t index, uint32_t full, ZDataValue& value)
{
    return segments.ReadValue(index, full, value, true) == ZData::DataError::NoError;
}

// The index of the last sample at or before time in a strictly increasing
// time column; NoIndex when there is none.
uint32_t LastAtOrBefore(const ZDataSegmentList& segments, const ZDataValue& time)
{
    IDataStorage* store = segments.GetFirstStore(true);
    return store && store->IsStrictlyIncreasing() ? store->FindIndex(time, false, true)
                                                  : ZReplayWindow::NoIndex;
}

} // namespace

bool ZReplayWindow::Begin(ZData::IDataReplayControl* control, const ZDataSegmentList& segments)
{
    if (m_active)
        return false;
    // Begin wipes any recorded subscription, so SetSubscription has to come after it. Until then
    // GetLiveControl takes the new control as live.
    m_control = control;
    m_subscriber = nullptr;
    m_event = nullptr;
    m_active = true;
    m_visibleCount = segments.CountSamples();
    m_time.Clear();
    if (m_visibleCount != 0)
        Read(segments, m_visibleCount - 1, m_visibleCount, m_time);
    return true;
}

ZData::IDataReplayControl* ZReplayWindow::End(const ZDataSegmentList& segments, uint32_t& first,
                                              uint32_t& last)
{
    first = NoIndex;
    last = NoIndex;
    if (!m_active)
        return nullptr;
    const uint32_t full = segments.CountSamples();
    // The range is worked out before the count is reset below: with 10 samples and 6 visible, the
    // hidden ones are [6, 9].
    if (m_visibleCount < full) {
        first = m_visibleCount;
        last = full - 1;
    }
    m_time.Clear();
    m_visibleCount = 0;
    return Abandon();
}

ZData::IDataReplayControl* ZReplayWindow::Abandon()
{
    // Fetched before the fields are cleared, since GetLiveControl reads them. A control whose
    // subscription has gone comes back as null.
    ZData::IDataReplayControl* control = GetLiveControl();
    m_control = nullptr;
    m_subscriber = nullptr;
    m_event = nullptr;
    m_active = false;
    return control;
}

// On Undefined, first and last are left untouched, so a caller must look at the result before
// using them.
DataChangeType ZReplayWindow::MoveTo(const ZDataValue& time, const ZDataSegmentList& segments,
                                     uint32_t& first, uint32_t& last)
{
    if (!m_active)
        return DataChangeType::Undefined;
    m_time = time;
    const uint32_t full = segments.CountSamples();
    const uint32_t old = m_visibleCount;
    ZDataValue firstTime;
    ZDataValue lastTime;
    const bool haveFirst = full > 0 && Read(segments, 0, full, firstTime);
    const bool haveLast = full > 0 && Read(segments, full - 1, full, lastTime);
    const double now = m_time.ToDouble();
    // A time before the first sample is settled here, because a lookup that finds nothing returns
    // further down without hiding anything. The test for old != 0 keeps old - 1 from wrapping.
    if (haveFirst && firstTime.IsRealNumber() && old != 0 &&
        CompareDoubles(now, firstTime.ToDouble(), ZStreamBlockScanner::Tolerance) < 0) {
        m_visibleCount = 0;
        first = 0;
        last = old - 1;
        return DataChangeType::Deleted;
    }
    if (old < full && haveLast && lastTime.IsRealNumber() &&
        CompareDoubles(now, lastTime.ToDouble(), ZStreamBlockScanner::Tolerance) > 0) {
        m_visibleCount = full;
        first = old;
        last = full - 1;
        return DataChangeType::Appended;
    }
    const uint32_t found = LastAtOrBefore(segments, m_time);
    if (found == NoIndex)
        return DataChangeType::Undefined;
    // Turns an index into a count. With 10 samples and 6 visible, found = 3 gives visible = 4 and
    // Deleted [4, 5]; found = 8 gives 9 and Appended [6, 8].
    const uint32_t visible = std::min(found + 1, full);
    m_visibleCount = visible;
    if (visible < old) {
        first = visible;
        last = old - 1;
        return DataChangeType::Deleted;
    }
    if (visible > old) {
        first = old;
        last = visible - 1;
        return DataChangeType::Appended;
    }
    return DataChangeType::Undefined;
}

void ZReplayWindow::Update(const ZDataSegmentList& segments)
{
    if (!m_active)
        return;
    // The time is empty after ResetTime, or when the replay began on a column without samples.
    if (m_time.IsEmpty()) {
        if (ZData::IDataReplayControl* control = GetLiveControl())
            m_time = ZDataValue(control->GetCurrentReplayTime());
    }
    const uint32_t full = segments.CountSamples();
    // Without any time there is no boundary to look up, so the count is merely kept within the
    // samples that remain.
    if (m_time.IsEmpty()) {
        m_visibleCount = std::min(m_visibleCount, full);
        return;
    }
    IDataStorage* store = segments.GetFirstStore(true);
    const uint32_t found = store ? store->FindIndex(m_time, false, false) : NoIndex;
    m_visibleCount = found == NoIndex ? 0 : std::min(found + 1, full);
}

void ZReplayWindow::ResetTime(const ZDataSegmentList& segments)
{
    if (!m_active)
        return;
    m_time.Clear();
    Update(segments);
}

void ZReplayWindow::SetWindow(bool active, uint32_t visibleCount, uint32_t full)
{
    m_active = active;
    m_visibleCount = active ? std::min(visibleCount, full) : 0;
}

void ZReplayWindow::SetSubscription(const ZEventHandlerHost* subscriber, const ZEventBase* event)
{
    m_subscriber = subscriber;
    m_event = event;
}

ZData::IDataReplayControl* ZReplayWindow::GetLiveControl() const
{
    if (!m_control || (m_subscriber && !m_subscriber->IsRegistered(m_event)))
        return nullptr;
    return m_control;
}
