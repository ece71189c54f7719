#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IInterface;

// The computer's own interface went away; its event exists but nothing raises it.
class ComputerInterfaceRemovedEventArgs : public ZEventArgs
{
public:
    explicit ComputerInterfaceRemovedEventArgs(IInterface* hardwareInterface)
        : m_hardwareInterface(hardwareInterface)
    {
    }

    IInterface* GetInterface() const { return m_hardwareInterface; }

private:
    IInterface* m_hardwareInterface;
};

} // namespace Zuzer
