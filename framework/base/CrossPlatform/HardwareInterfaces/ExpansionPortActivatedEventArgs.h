#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IInterface;

// An interface switched its expansion port, or read its saved state.
class ExpansionPortActivatedEventArgs : public ZEventArgs
{
public:
    ExpansionPortActivatedEventArgs(IInterface* hardwareInterface, bool active)
        : m_hardwareInterface(hardwareInterface), m_active(active)
    {
    }

    IInterface* GetInterface() const { return m_hardwareInterface; }
    bool IsActive() const { return m_active; }

private:
    IInterface* m_hardwareInterface;
    bool m_active;
};

} // namespace Zuzer
