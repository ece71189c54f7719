#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class ISensor;

// A hardware sensor was added, changed or is being announced.
class SensorEventArgs : public ZEventArgs
{
public:
    explicit SensorEventArgs(ISensor* sensor) : m_sensor(sensor) {}

    ISensor* GetSensor() const { return m_sensor; }

private:
    ISensor* m_sensor;
};

} // namespace Zuzer
