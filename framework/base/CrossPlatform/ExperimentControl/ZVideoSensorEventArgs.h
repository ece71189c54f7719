#pragma once

#include "Foundation/ZEventArgs.h"

namespace ExperimentControls {

// A video sensor was announced, added or has gone.
class ZVideoSensorEventArgs : public ZEventArgs
{
};

} // namespace ExperimentControls
