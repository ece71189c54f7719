#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IInterface;

// An interface left the hardware manager's list. singleRemoval is true when it
// went on its own (removed, unplugged, idle), false when it went with all the
// others or at shutdown.
class InterfaceRemovedEventArgs : public ZEventArgs
{
public:
    InterfaceRemovedEventArgs(IInterface* hardwareInterface, bool singleRemoval)
        : m_hardwareInterface(hardwareInterface), m_singleRemoval(singleRemoval)
    {
    }

    IInterface* GetInterface() const { return m_hardwareInterface; }
    bool IsSingleRemoval() const { return m_singleRemoval; }

private:
    IInterface* m_hardwareInterface;
    bool m_singleRemoval;
};

} // namespace Zuzer
