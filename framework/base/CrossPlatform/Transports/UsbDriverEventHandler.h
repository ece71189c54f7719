#pragma once

class UsbDriver;

// Receives a USB manager's device arrivals and departures, synchronously on
// the thread that drives the manager. A driver may be used from its added call
// until its removed call returns; the manager deletes it afterwards.
class UsbDriverEventHandler
{
public:
    virtual ~UsbDriverEventHandler() = default;
    virtual void OnUsbDeviceAdded(UsbDriver* driver) = 0;
    virtual void OnUsbDeviceRemoved(UsbDriver* driver) = 0;
};
