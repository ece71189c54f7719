#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IVideoSensor;

// A video sensor was added or changed.
class VideoSensorEventArgs : public ZEventArgs
{
public:
    explicit VideoSensorEventArgs(IVideoSensor* sensor) : m_sensor(sensor) {}

    IVideoSensor* GetVideoSensor() const { return m_sensor; }

private:
    IVideoSensor* m_sensor;
};

} // namespace Zuzer
