#pragma once

#include <QString>

class BLEInterface;
class UsbDriver;

// Makes a wireless interface's connection: over Bluetooth LE to a device by
// its name, or through the tunnel of the cable the sensor is plugged in by.
// Either way the old driver goes first, a new one is made, the device is set
// up, and what the device keeps about itself (subtype, accessory port,
// factory calibrations, stored constant, range) is read back; the next
// connection poll completes the connection. Also the log status that decides
// whether the device holds records it has not handed over. A view of the
// interface it serves, made for each call; GUI thread.
class BLEConnector
{
public:
    explicit BLEConnector(BLEInterface& owner) : m_owner(owner) {}

    // An empty name, a driver that cannot be made or a device the driver
    // cannot reach leaves the interface without a driver: false.
    bool ConnectTo(const QString& deviceName);
    // Null only lets the old driver (and its tunnel) go: true. Otherwise
    // false when no driver can be made.
    bool AttachCable(UsbDriver* driver);
    // Over Bluetooth only: the device's log status and memory size; the
    // interface notes whether it holds logged data (false otherwise).
    bool ReadLogStatus(bool& logging, bool& newData, int& length);

private:
    BLEInterface& m_owner;
};
