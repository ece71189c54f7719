#pragma once

#include "HardwareInterfaces/IInterfaceChannel.h"

namespace Zuzer {

// What a sensor object offers the layers above the hardware beyond
// Zuzer::ISensor, whose operations and their order are fixed: the channels it
// occupies, first channel first. Reached by a cross-cast from the ISensor the
// manager hands out. Thread of the hardware manager.
class ISensorChannels
{
public:
    virtual ~ISensorChannels() = default;

    virtual InterfaceChannelCollection GetChannels() const = 0;
};

} // namespace Zuzer
