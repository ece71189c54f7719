#pragma once

#include "HardwareInterfaces/IZuzer.h"

#include <atomic>

namespace Zuzer {

// The process-wide hardware manager as the layers above the hardware reach
// it: set by the manager when it is created and cleared when it goes, so that
// they need not know the class that implements it. Null before and after.
inline std::atomic<IZuzer*>& ZuzerInstanceSlot()
{
    static std::atomic<IZuzer*> slot{nullptr};
    return slot;
}

inline IZuzer* GetZuzer()
{
    return ZuzerInstanceSlot().load();
}

} // namespace Zuzer
