#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Conditions {

// A trigger manager's behaviour code changed.
class ZTriggerBehaviorEventArgs : public ZEventArgs
{
public:
    explicit ZTriggerBehaviorEventArgs(int behavior) : m_behavior(behavior) {}
    int GetBehavior() const { return m_behavior; }

private:
    int m_behavior;
};

} // namespace Conditions
