#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

// The highest voltage an output may be set to changed (V), as when a sensor
// that doubles an input's range is plugged into the interface.
class VoltageLimitChangedEventArgs : public ZEventArgs
{
public:
    explicit VoltageLimitChangedEventArgs(double volts) : m_volts(volts) {}

    double GetVoltageLimit() const { return m_volts; }

private:
    double m_volts;
};

} // namespace Zuzer
