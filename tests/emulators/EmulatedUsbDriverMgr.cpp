#include "emulators/EmulatedUsbDriverMgr.h"

#include "Transports/UsbDriver.h"
#include "Transports/UsbDriverEventHandler.h"

EmulatedUsbDriverMgr::~EmulatedUsbDriverMgr() = default;

UsbDriver* EmulatedUsbDriverMgr::Plug(std::unique_ptr<UsbDriver> device)
{
    UsbDriver* driver = device.get();
    m_devices.push_back(Device{std::move(device), false, false});
    return driver;
}

void EmulatedUsbDriverMgr::Unplug(UsbDriver* device)
{
    for (Device& d : m_devices) {
        if (d.driver.get() == device)
            d.unplugged = true;
    }
}

bool EmulatedUsbDriverMgr::UpdateDevices(UsbDriverEventHandler* handler)
{
    for (auto it = m_devices.begin(); it != m_devices.end();) {
        if (it->unplugged) {
            if (it->announced && handler)
                handler->OnUsbDeviceRemoved(it->driver.get());
            it = m_devices.erase(it);
        } else {
            ++it;
        }
    }
    for (Device& d : m_devices) {
        if (!d.announced) {
            d.announced = true;
            if (handler)
                handler->OnUsbDeviceAdded(d.driver.get());
        }
    }
    return true;
}

bool EmulatedUsbDriverMgr::DisconnectDevice(UsbDriverEventHandler* handler, UsbDriver* driver)
{
    for (auto it = m_devices.begin(); it != m_devices.end();) {
        if (it->announced && (!driver || it->driver.get() == driver)) {
            if (handler)
                handler->OnUsbDeviceRemoved(it->driver.get());
            it = m_devices.erase(it);
        } else {
            ++it;
        }
    }
    return true;
}

bool EmulatedUsbDriverMgr::GetDrivers(std::vector<UsbDriver*>& drivers, int productId)
{
    for (const Device& d : m_devices) {
        if (d.announced && (productId == -1 || d.driver->GetProductId() == productId))
            drivers.push_back(d.driver.get());
    }
    return true;
}

UsbDriver* EmulatedUsbDriverMgr::ConnectDevice(UsbDriverEventHandler* handler, const QString& deviceName)
{
    for (const Device& d : m_devices) {
        if (d.announced && !deviceName.isEmpty() && d.driver->GetDeviceName() == deviceName) {
            if (handler)
                handler->OnUsbDeviceAdded(d.driver.get());
            return d.driver.get();
        }
    }
    return nullptr;
}
