/*
 * Carries one channel pointer to an event's handlers without owning it or recording whether the
 * channel connected or disconnected.
 */
#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IInterfaceChannel;

// A channel connected or disconnected.
class ChannelEventArgs : public ZEventArgs
{
public:
    explicit ChannelEventArgs(IInterfaceChannel* channel) : m_channel(channel) {}

    IInterfaceChannel* GetChannel() const { return m_channel; }

private:
    IInterfaceChannel* m_channel;
};

} // namespace Zuzer
