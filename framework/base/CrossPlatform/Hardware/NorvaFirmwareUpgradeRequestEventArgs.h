#pragma once

#include "Foundation/ZEventArgs.h"

#include <QString>

// The firmware registry's question whether to upgrade a device: the device
// and whether the upgrade is required; a subscriber answers in accepted.
class NorvaFirmwareUpgradeRequestEventArgs : public ZEventArgs
{
public:
    NorvaFirmwareUpgradeRequestEventArgs() = default;
    NorvaFirmwareUpgradeRequestEventArgs(const QString& deviceName, int interfaceId, bool required)
        : deviceName(deviceName), interfaceId(interfaceId), required(required)
    {
    }

    // The Bluetooth LE connect name when the device has a BLE driver, else empty.
    QString deviceName;
    int interfaceId = 0;
    // The answer: true allows the upgrade.
    bool accepted = false;
    // Forced from the keyboard, or the device runs its boot loader.
    bool required = false;
};
