#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <cstdint>

namespace Zuzer {

class IInterfaceChannel;

// The sensor id a channel detects (its probe) changed; 0 means none.
class ProbeEventArgs : public ZEventArgs
{
public:
    ProbeEventArgs(int32_t probeId, IInterfaceChannel* channel) : m_probeId(probeId), m_channel(channel) {}

    int32_t GetProbeId() const { return m_probeId; }
    IInterfaceChannel* GetChannel() const { return m_channel; }

private:
    int32_t m_probeId;
    IInterfaceChannel* m_channel;
};

} // namespace Zuzer
