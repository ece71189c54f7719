#pragma once

#include "Foundation/Events/ZEventHandlerHost.h"

#include <functional>
#include <optional>

namespace Zuzer {
class IDataStreamProvider;
class ZNewDataEventArgs;
} // namespace Zuzer

// The data timer's link to the sensor whose sample times it follows while it
// records. It picks the fastest usable sensor among the repository's sensor
// columns, follows that sensor's stream and passes on the time of the last
// sample of each block. A stream that goes while followed is let go and
// reported, so that the timer's own clock can carry the run on.
//
// GUI thread, like the hardware's new-data events.
class ZSensorTimeFollower : public ZEventHandlerHost
{
public:
    // The time of the last sample of a block, in the sensor's own seconds.
    using TimeHandler = std::function<void(double time)>;
    // The followed stream went.
    using LostHandler = std::function<void()>;

    ZSensorTimeFollower(TimeHandler onTime, LostHandler onLost);
    ZSensorTimeFollower(const ZSensorTimeFollower&) = delete;
    ZSensorTimeFollower& operator=(const ZSensorTimeFollower&) = delete;
    ~ZSensorTimeFollower() override;

    // Follows the stream of the fastest usable sensor and answers that
    // sensor's sample period as it reports it (which may be no usable
    // period); nothing when no sensor can be followed. Usable: connected,
    // enabled and turned on, not a photogate timer, one of its measurements
    // switched on; a sensor of the datasheets' yielding group gives way to any
    // other, else the shorter period wins. The stream followed is that of the
    // first switched-on, time-based measurement of the chosen sensor's columns.
    std::optional<double> FollowFastestSensor();
    // Follows the given stream, letting go of the one followed before.
    void Follow(Zuzer::IDataStreamProvider& stream);
    void Release();
    // The stream followed; null when none.
    Zuzer::IDataStreamProvider* GetStream() const { return m_stream; }

private:
    void OnNewData(Zuzer::IDataStreamProvider& sender, Zuzer::ZNewDataEventArgs& args);
    void OnStreamDestroying(Zuzer::IDataStreamProvider& sender);

    TimeHandler m_onTime;
    LostHandler m_onLost;
    Zuzer::IDataStreamProvider* m_stream = nullptr;
};
