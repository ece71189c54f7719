#pragma once

#include "Transports/UsbDriverMgr.h"

#include <memory>
#include <vector>

// A USB manager whose devices are emulators a test plugs and unplugs: the next
// rescan announces what was plugged and reports what was unplugged, as a real
// manager would. Owns the devices. Driven from one thread.
class EmulatedUsbDriverMgr : public UsbDriverMgr
{
public:
    ~EmulatedUsbDriverMgr() override;

    // Takes the device; the next rescan announces it. Returns it.
    UsbDriver* Plug(std::unique_ptr<UsbDriver> device);
    // The next rescan reports the device removed and deletes it.
    void Unplug(UsbDriver* device);

    bool UpdateDevices(UsbDriverEventHandler* handler) override;
    // Reports the device removed and deletes it; with keepsReleasedDevices
    // it stays on the bus and the next rescan announces it again, as a
    // device that was only let go is found again on real hardware.
    bool DisconnectDevice(UsbDriverEventHandler* handler, UsbDriver* driver) override;
    void SetKeepsReleasedDevices(bool keeps) { m_keepsReleasedDevices = keeps; }
    bool GetDrivers(std::vector<UsbDriver*>& drivers, int productId) override;
    // A device of that name is announced again.
    UsbDriver* ConnectDevice(UsbDriverEventHandler* handler, const QString& deviceName) override;

private:
    struct Device
    {
        std::unique_ptr<UsbDriver> driver;
        bool announced = false;
        bool unplugged = false;
    };
    std::vector<Device> m_devices;
    bool m_keepsReleasedDevices = false;
};
