#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IVideoSensor;

// A video sensor connected or disconnected.
class VideoSensorConnectionEventArgs : public ZEventArgs
{
public:
    explicit VideoSensorConnectionEventArgs(IVideoSensor* sensor) : m_sensor(sensor) {}

    IVideoSensor* GetVideoSensor() const { return m_sensor; }

private:
    IVideoSensor* m_sensor;
};

} // namespace Zuzer
