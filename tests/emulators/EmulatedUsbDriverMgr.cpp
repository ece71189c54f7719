/*
 * Keeps a list of owned devices, each flagged as announced or unplugged. Plug and Unplug only
 * change that list; UpdateDevices turns the changes into handler calls, removals before additions.
 * Lookups and disconnects consider announced devices alone, so a freshly plugged one stays hidden
 * until a rescan.
 */
#include "emulators/EmulatedUsbDriverMgr.h"

#include "Transports/UsbDriver.h"
#include "Transports/UsbDriverEventHandler.h"

EmulatedUsbDriverMgr::~EmulatedUsbDriverMgr() = default;

UsbDriver* EmulatedUsbDriverMgr::Plug(std::unique_ptr<UsbDriver> device)
{
    UsbDriver* driver = device.get();
    // The raw pointer was read before this move, which empties the unique_ptr.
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
    // The handler may disconnect devices while it is told of one: the list
    // is walked by position and the reported devices are taken out first.
    std::vector<Device> gone;
    for (auto it = m_devices.begin(); it != m_devices.end();) {
        if (it->unplugged) {
            gone.push_back(std::move(*it));
            it = m_devices.erase(it);
        } else {
            ++it;
        }
    }
    for (Device& d : gone) {
        // A device unplugged before its first announcement goes without a report. The others are
        // still alive during the call, because gone owns them until the function returns.
        if (d.announced && handler)
            handler->OnUsbDeviceRemoved(d.driver.get());
    }
    // The size is read anew on each pass, as the handler may shrink the list.
    for (size_t i = 0; i < m_devices.size(); ++i) {
        if (m_devices[i].announced)
            continue;
        // Set before the call, so a rescan from within the handler does not announce the device
        // twice.
        m_devices[i].announced = true;
        if (handler)
            handler->OnUsbDeviceAdded(m_devices[i].driver.get());
    }
    return true;
}

bool EmulatedUsbDriverMgr::DisconnectDevice(UsbDriverEventHandler* handler, UsbDriver* driver)
{
    std::vector<Device> gone;
    std::vector<UsbDriver*> released;
    for (auto it = m_devices.begin(); it != m_devices.end();) {
        // A null driver selects every announced device.
        if (!it->announced || (driver && it->driver.get() != driver)) {
            ++it;
        } else if (m_keepsReleasedDevices) {
            // Clearing the flag alone keeps the object alive and makes the next rescan announce
            // it.
            it->announced = false;
            released.push_back(it->driver.get());
            ++it;
        } else {
            released.push_back(it->driver.get());
            gone.push_back(std::move(*it));
            it = m_devices.erase(it);
        }
    }
    // Handlers run after the list is settled, and gone keeps the removed drivers valid meanwhile.
    for (UsbDriver* d : released) {
        if (handler)
            handler->OnUsbDeviceRemoved(d);
    }
    return true;
}

bool EmulatedUsbDriverMgr::GetDrivers(std::vector<UsbDriver*>& drivers, int productId)
{
    for (const Device& d : m_devices) {
        // A product id of -1 matches all. Results are appended to what the caller's vector already
        // holds.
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
