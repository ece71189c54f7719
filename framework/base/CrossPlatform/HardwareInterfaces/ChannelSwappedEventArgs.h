#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IInterfaceChannel;

// A channel took over an attachment (a custom timer) of another channel.
class ChannelSwappedEventArgs : public ZEventArgs
{
public:
    ChannelSwappedEventArgs(IInterfaceChannel* from, IInterfaceChannel* to) : m_from(from), m_to(to) {}

    IInterfaceChannel* GetFromChannel() const { return m_from; }
    IInterfaceChannel* GetToChannel() const { return m_to; }

private:
    IInterfaceChannel* m_from;
    IInterfaceChannel* m_to;
};

} // namespace Zuzer
