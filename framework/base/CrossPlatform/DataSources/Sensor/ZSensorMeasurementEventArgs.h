#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

class ISensorMeasurement;

// The sensor column whose sensor changed state, for the displays.
class ZSensorMeasurementEventArgs : public ZEventArgs
{
public:
    explicit ZSensorMeasurementEventArgs(ISensorMeasurement& measurement) : m_measurement(measurement) {}
    ISensorMeasurement& GetMeasurement() const { return m_measurement; }

private:
    ISensorMeasurement& m_measurement;
};

} // namespace ZData
