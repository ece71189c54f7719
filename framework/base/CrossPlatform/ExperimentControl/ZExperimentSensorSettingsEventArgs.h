#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ExperimentControls {

// The settings of one sensor changed (the sender says which).
class ZExperimentSensorSettingsEventArgs : public ZEventArgs
{
};

} // namespace ExperimentControls
