#pragma once

#include "Firmware/FirmwareVersion.h"
#include "Foundation/Events/ZEventArgs.h"

#include <QString>

// The registry's question before it upgrades a device. A subscriber writes
// the answer into `accepted` before the raise returns.
class NorvaFirmwareUpgradeRequestEventArgs : public ZEventArgs
{
public:
    NorvaFirmwareUpgradeRequestEventArgs() = default;
    NorvaFirmwareUpgradeRequestEventArgs(const QString& deviceName, int interfaceId, bool required)
        : deviceName(deviceName), interfaceId(interfaceId), required(required)
    {
    }

    FirmwareVersionList versions;
    // The Bluetooth LE connect name when the device has a BLE driver.
    QString deviceName;
    int interfaceId = 0;
    bool accepted = false;
    // Forced from the keyboard, or the device runs its boot loader.
    bool required = false;
};
