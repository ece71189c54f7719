#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

// A channel's sensor was set to none.
class SensorClearedEventArgs : public ZEventArgs
{
};

} // namespace Zuzer
