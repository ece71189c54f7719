#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

// An output's device began or stopped reporting too much current.
class OvercurrentChangedEventArgs : public ZEventArgs
{
public:
    explicit OvercurrentChangedEventArgs(bool overcurrent) : m_overcurrent(overcurrent) {}

    bool IsOvercurrent() const { return m_overcurrent; }

private:
    bool m_overcurrent;
};

} // namespace Zuzer
