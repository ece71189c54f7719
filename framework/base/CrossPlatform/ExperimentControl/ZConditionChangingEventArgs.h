#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Conditions {

// A condition is about to change (not raised by this system).
class ZConditionChangingEventArgs : public ZEventArgs
{
};

} // namespace Conditions
