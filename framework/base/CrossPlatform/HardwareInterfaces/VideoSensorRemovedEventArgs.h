/*
 * Carries the pointer to a lost video sensor from raiser to handlers; it borrows the sensor and
 * never deletes it.
 */
#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IVideoSensor;

// A video sensor was lost.
class VideoSensorRemovedEventArgs : public ZEventArgs
{
public:
    explicit VideoSensorRemovedEventArgs(IVideoSensor* sensor) : m_sensor(sensor) {}

    IVideoSensor* GetVideoSensor() const { return m_sensor; }

private:
    IVideoSensor* m_sensor;
};

} // namespace Zuzer
