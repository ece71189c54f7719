#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IInterface;

// Something happened to an output (the event's sender): attached, detached,
// connected, switched. The interface is the output's.
class OutputChangedEventArgs : public ZEventArgs
{
public:
    OutputChangedEventArgs(IInterface* hardwareInterface, bool state)
        : m_hardwareInterface(hardwareInterface), m_state(state)
    {
    }

    IInterface* GetInterface() const { return m_hardwareInterface; }
    bool GetState() const { return m_state; }

private:
    IInterface* m_hardwareInterface;
    bool m_state;
};

} // namespace Zuzer
