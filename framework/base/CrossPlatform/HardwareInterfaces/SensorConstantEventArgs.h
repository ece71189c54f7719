#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IMeasurement;
class ISensor;

// A sensor constant (the measurement that carries its value) was applied to
// every measurement of a sensor.
class SensorConstantEventArgs : public ZEventArgs
{
public:
    SensorConstantEventArgs(ISensor* sensor, IMeasurement* constant) : m_sensor(sensor), m_constant(constant)
    {
    }

    ISensor* GetSensor() const { return m_sensor; }
    IMeasurement* GetConstant() const { return m_constant; }

private:
    ISensor* m_sensor;
    IMeasurement* m_constant;
};

} // namespace Zuzer
