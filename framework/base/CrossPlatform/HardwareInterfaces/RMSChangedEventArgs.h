#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

// An output's RMS reading changed; the value is in the output's units (V).
class RMSChangedEventArgs : public ZEventArgs
{
public:
    explicit RMSChangedEventArgs(double rms) : m_rms(rms) {}

    double GetRMS() const { return m_rms; }

private:
    double m_rms;
};

} // namespace Zuzer
