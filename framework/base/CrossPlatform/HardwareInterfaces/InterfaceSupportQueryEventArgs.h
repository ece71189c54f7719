#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <cstdint>

namespace Zuzer {

// Does the program support interfaces of this type? Handlers change the answer.
class InterfaceSupportQueryEventArgs : public ZEventArgs
{
public:
    InterfaceSupportQueryEventArgs(int32_t interfaceType, bool supported)
        : m_interfaceType(interfaceType), m_supported(supported)
    {
    }

    int32_t GetInterfaceType() const { return m_interfaceType; }
    bool IsSupported() const { return m_supported; }
    void SetSupported(bool supported) { m_supported = supported; }

private:
    int32_t m_interfaceType;
    bool m_supported;
};

} // namespace Zuzer
