#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IMeasurement;

// A hardware measurement appeared; restore says it comes back after a removal that kept it.
class MeasurementAddedEventArgs : public ZEventArgs
{
public:
    MeasurementAddedEventArgs(IMeasurement* measurement, bool restore)
        : m_measurement(measurement), m_restore(restore)
    {
    }

    IMeasurement* GetMeasurement() const { return m_measurement; }
    bool IsRestore() const { return m_restore; }

private:
    IMeasurement* m_measurement;
    bool m_restore;
};

} // namespace Zuzer
