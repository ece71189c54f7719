#pragma once

#include "Foundation/ZEventArgs.h"

namespace Zuzer {

// A channel's sensor was set to none.
class SensorClearedEventArgs : public ZEventArgs
{
};

} // namespace Zuzer
