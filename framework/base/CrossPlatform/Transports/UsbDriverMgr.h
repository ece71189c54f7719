#pragma once

#include <QString>

#include <vector>

class UsbDriver;
class UsbDriverEventHandler;

// The manager of one USB transport: finds and opens its devices, owns the
// resulting drivers and reports arrivals and departures to a handler. Driven
// from the hardware manager's thread only.
class UsbDriverMgr
{
public:
    UsbDriverMgr() = default;
    // Deletes every driver it owns, without events.
    virtual ~UsbDriverMgr();
    UsbDriverMgr(const UsbDriverMgr&) = delete;
    UsbDriverMgr& operator=(const UsbDriverMgr&) = delete;

    // Rescans: reports devices that went away and devices that came.
    virtual bool UpdateDevices(UsbDriverEventHandler* handler) = 0;
    // Reports the driver (every driver for null) removed and lets it go.
    virtual bool DisconnectDevice(UsbDriverEventHandler* handler, UsbDriver* driver) = 0;
    virtual bool CloseDevice(UsbDriverEventHandler* handler, UsbDriver* driver);
    // Appends its drivers of the product id (every one for -1).
    virtual bool GetDrivers(std::vector<UsbDriver*>& drivers, int productId) = 0;
    // The driver of a device name this manager understands, or null.
    virtual UsbDriver* ConnectDevice(UsbDriverEventHandler* handler, const QString& deviceName);
};
