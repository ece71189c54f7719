/*
 * Hands an event's handlers a custom timer, which it does not own, together with the channels
 * concerned.
 */
#pragma once

#include "Foundation/Events/ZEventArgs.h"
#include "HardwareInterfaces/IInterfaceChannel.h"

namespace Zuzer {

class ICustomTimer;

// A custom timer and the channels it concerns.
class CustomerTimerEventArgs : public ZEventArgs
{
public:
    CustomerTimerEventArgs(ICustomTimer* timer, const InterfaceChannelCollection& channels)
        : m_timer(timer), m_channels(channels)
    {
    }

    ICustomTimer* GetTimer() const { return m_timer; }
    // The reference points into these arguments, so a handler that needs the channels later must
    // copy them.
    const InterfaceChannelCollection& GetChannels() const { return m_channels; }

private:
    ICustomTimer* m_timer;
    InterfaceChannelCollection m_channels;
};

} // namespace Zuzer
