#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ExperimentControls {

// A video sensor was announced, added or has gone.
class ZVideoSensorEventArgs : public ZEventArgs
{
};

} // namespace ExperimentControls
