#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

// A data source's accuracy (error) settings changed; read them through the sender.
class ZErrorChangedEventArgs : public ZEventArgs
{
};

} // namespace ZData
