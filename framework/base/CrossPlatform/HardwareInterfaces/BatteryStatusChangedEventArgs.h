#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <cstdint>

namespace Zuzer {

class IInterface;

// A wireless sensor reported its battery state, as its driver gives it.
class BatteryStatusChangedEventArgs : public ZEventArgs
{
public:
    BatteryStatusChangedEventArgs(IInterface* hardwareInterface, uint8_t batteryState)
        : m_hardwareInterface(hardwareInterface), m_batteryState(batteryState)
    {
    }

    IInterface* GetInterface() const { return m_hardwareInterface; }
    uint8_t GetBatteryState() const { return m_batteryState; }

private:
    IInterface* m_hardwareInterface;
    uint8_t m_batteryState;
};

} // namespace Zuzer
