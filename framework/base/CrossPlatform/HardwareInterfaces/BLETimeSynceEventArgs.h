#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

// A time synchronisation of the wireless sensors has ended.
class BLETimeSynceEventArgs : public ZEventArgs
{
};

} // namespace Zuzer
