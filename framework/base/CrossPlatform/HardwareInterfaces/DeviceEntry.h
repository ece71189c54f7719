#pragma once

#include <QString>
#include <cstdint>

namespace Zuzer {

// One device that can be connected, as the device list offers it to the
// wireless-link dialog: a Bluetooth LE device, a classic Bluetooth device, a
// serial port (for the balance) or a free USB device. What the three flags
// say depends on the kind of device.
struct DeviceEntry
{
    QString name;
    int32_t reserved = 0;
    // A ZData::InterfaceType code.
    int32_t interfaceType = 0;
    int32_t qualifierColour = 0;
    int32_t averageRssi = 0;
    double relativeDistance = 0.0;
    // Bluetooth LE: true; classic Bluetooth: the device is connected.
    bool flag1 = false;
    // Bluetooth LE: connected; classic Bluetooth: the wireless link has it active.
    bool flag2 = false;
    // Bluetooth LE: attached to an event sink.
    bool flag3 = false;
};

} // namespace Zuzer
