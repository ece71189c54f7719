#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IInterface;

// An interface joined the hardware, or its device connected or went away.
class InterfaceEventArgs : public ZEventArgs
{
public:
    explicit InterfaceEventArgs(IInterface* hardwareInterface) : m_hardwareInterface(hardwareInterface) {}

    IInterface* GetInterface() const { return m_hardwareInterface; }

private:
    IInterface* m_hardwareInterface;
};

} // namespace Zuzer
