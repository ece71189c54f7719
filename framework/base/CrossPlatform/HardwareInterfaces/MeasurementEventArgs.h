#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IMeasurement;

// A hardware measurement changed or was restored.
class MeasurementEventArgs : public ZEventArgs
{
public:
    explicit MeasurementEventArgs(IMeasurement* measurement) : m_measurement(measurement) {}

    IMeasurement* GetMeasurement() const { return m_measurement; }

private:
    IMeasurement* m_measurement;
};

} // namespace Zuzer
