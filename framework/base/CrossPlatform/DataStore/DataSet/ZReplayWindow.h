#pragma once

#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"

#include <cstdint>

class ZDataSegmentList;

class ZEventBase;
class ZEventHandlerHost;

namespace ZData {
class IDataReplayControl;
}

// What a replay leaves visible of a time column: while it runs, readers see
// only the samples up to the replay time, which the replay control moves. It
// follows the time of the control the data set subscribed to; the samples
// themselves come in through the segment list. No lock of its own: the data
// set holds its lock around every call.
class ZReplayWindow
{
public:
    static constexpr uint32_t NoIndex = 0xFFFFFFFFu;

    bool IsActive() const { return m_active; }
    uint32_t GetVisibleCount() const { return m_visibleCount; }
    // The number of samples readers see of full ones.
    uint32_t Limit(uint32_t full) const { return m_active ? m_visibleCount : full; }

    // Starts a replay that shows every sample so far, with the newest one's
    // time as replay time. False when a replay runs already.
    bool Begin(ZData::IDataReplayControl* control, const ZDataSegmentList& segments);
    // Ends the replay: the samples it hid become [first, last] (first is
    // NoIndex when it hid none). Returns the control it followed, null when
    // no replay ran.
    ZData::IDataReplayControl* End(const ZDataSegmentList& segments, uint32_t& first, uint32_t& last);
    // Lets go of the control without telling what it hid.
    ZData::IDataReplayControl* Abandon();
    // Moves the replay time: the samples that appear or go are [first, last],
    // Appended or Deleted; Undefined when the visible samples stay.
    ZData::DataChangeType MoveTo(const ZDataValue& time, const ZDataSegmentList& segments, uint32_t& first,
                                 uint32_t& last);
    // The visible samples again after the samples changed: those up to the
    // replay time (the control's current time when none is set).
    void Update(const ZDataSegmentList& segments);
    // Forgets the replay time of a running replay and takes the control's.
    void ResetTime(const ZDataSegmentList& segments);
    // Sets the window directly: visibleCount of full samples.
    void SetWindow(bool active, uint32_t visibleCount, uint32_t full);
    // The subscriber's subscription to the control's time event: once the
    // subscription is gone (a control destroyed first takes it along), the
    // control is never touched again.
    void SetSubscription(const ZEventHandlerHost* subscriber, const ZEventBase* event);
    // The control while it can be used: always without a recorded
    // subscription, else while that subscription lives; null otherwise.
    ZData::IDataReplayControl* GetLiveControl() const;

private:
    bool m_active = false;
    uint32_t m_visibleCount = 0;
    ZData::IDataReplayControl* m_control = nullptr;
    const ZEventHandlerHost* m_subscriber = nullptr;
    const ZEventBase* m_event = nullptr;
    ZDataValue m_time;
};
