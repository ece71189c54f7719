#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ExperimentControls {

// A video sensor connected or disconnected.
class ZVideoSensorConnectionEventArgs : public ZEventArgs
{
};

} // namespace ExperimentControls
