/*
 * Probes a fixed row of numbered device names and keeps one driver object for each name that
 * opens. UpdateDevices compares what opens now with the slots and reports the differences to the
 * handler; DisconnectDevice empties slots on request, and GetDrivers lends out what the slots
 * hold. The drivers stay owned by the slots, so a pointer handed out is good only until its slot
 * is reset.
 */
#include "Transports/NorvaUsbDriverMgr.h"

#include "Transports/INorvaKernelDriver.h"
#include "Transports/NorvaUsbDriver.h"
#include "Transports/UsbDriverEventHandler.h"

NorvaUsbDriverMgr::NorvaUsbDriverMgr(std::unique_ptr<INorvaKernelDriver> kernel) : m_kernel(std::move(kernel))
{
}

// The drivers were built on *m_kernel, so they go first, while it still exists. No removal is
// reported here.
NorvaUsbDriverMgr::~NorvaUsbDriverMgr()
{
    for (auto& slot : m_slots)
        slot.reset();
}

// Index 3 gives "\\.\nvusb-3".
QString NorvaUsbDriverMgr::GetDeviceName(int index)
{
    return QStringLiteral("\\\\.\\nvusb-%1").arg(index);
}

bool NorvaUsbDriverMgr::UpdateDevices(UsbDriverEventHandler* handler)
{
    const int invalid = INorvaKernelDriver::kInvalidHandle;
    for (int i = 0; i < kSlotCount; ++i) {
        const QString name = GetDeviceName(i);
        // For a slot already filled these two handles only test whether the name still opens, and
        // are closed again below.
        const int control = m_kernel->Open(name);
        const int data = m_kernel->Open(name);
        std::unique_ptr<NorvaUsbDriver>& slot = m_slots[i];
        if (slot) {
            if (control == invalid) {
                // The handler is told before the reset, while the pointer it receives is still
                // valid.
                if (handler)
                    handler->OnUsbDeviceRemoved(slot.get());
                slot.reset();
            } else {
                m_kernel->Close(control);
            }
            if (data != invalid)
                m_kernel->Close(data);
            continue;
        }
        if (control == invalid) {
            if (data != invalid)
                m_kernel->Close(data);
            continue;
        }
        auto driver = std::make_unique<NorvaUsbDriver>(*m_kernel);
        if (!driver->Open(control, data))
            continue; // deleting the driver closes both handles
        // The slot is filled before the handler is told, so a handler that calls GetDrivers finds
        // the new driver there. After a failed Open the slot stays empty and the next rescan tries
        // the name again.
        slot = std::move(driver);
        if (handler)
            handler->OnUsbDeviceAdded(slot.get());
    }
    return true;
}

// A null driver matches every filled slot, so all of them are disconnected. A later rescan adds a
// device again if its name still opens.
bool NorvaUsbDriverMgr::DisconnectDevice(UsbDriverEventHandler* handler, UsbDriver* driver)
{
    for (auto& slot : m_slots) {
        if (!slot || (driver && slot.get() != driver))
            continue;
        if (handler)
            handler->OnUsbDeviceRemoved(slot.get());
        slot.reset();
    }
    return true;
}

// A productId of -1 matches every driver. Matches are appended; what the list already holds stays.
bool NorvaUsbDriverMgr::GetDrivers(std::vector<UsbDriver*>& drivers, int productId)
{
    for (const auto& slot : m_slots) {
        if (slot && (productId == -1 || slot->GetProductId() == productId))
            drivers.push_back(slot.get());
    }
    return true;
}

UsbDriver* NorvaUsbDriverMgr::ConnectDevice(UsbDriverEventHandler*, const QString&)
{
    return nullptr;
}
