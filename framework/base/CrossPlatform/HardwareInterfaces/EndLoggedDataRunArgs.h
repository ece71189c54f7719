#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

// A downloaded run has been delivered.
class EndLoggedDataRunArgs : public ZEventArgs
{
};

} // namespace Zuzer
