#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IMeasurement;

// A hardware measurement went away; keep says its columns are kept for its return.
class MeasurementRemovedEventArgs : public ZEventArgs
{
public:
    MeasurementRemovedEventArgs(IMeasurement* measurement, bool keep)
        : m_measurement(measurement), m_keep(keep)
    {
    }

    IMeasurement* GetMeasurement() const { return m_measurement; }
    bool IsKeep() const { return m_keep; }

private:
    IMeasurement* m_measurement;
    bool m_keep;
};

} // namespace Zuzer
