#pragma once

#include "Transports/ISerialPort.h"

class UsbDriver;

// The serial side of the maker's USB-to-serial bridge (product id 256): a
// serial port whose bytes travel over the bridge's USB device. The hardware
// manager makes one for every bridge that arrives, gives it the device's
// driver and keeps it among its detection ports until the ports are closed or
// the device goes away. GUI thread, except the data thread of the bridge.
class IUSBToSerialDriver : public ISerialPort
{
public:
    // Gives the port its device (null: none). Always true.
    virtual bool SetUsbDriver(UsbDriver* driver) = 0;
    // The device's driver, or null while none is set: how the port of a
    // removed device is found.
    virtual UsbDriver* GetUsbDriver() const = 0;
    // Stops the data thread; true when it is no longer running.
    virtual bool StopDataThread() = 0;
};
