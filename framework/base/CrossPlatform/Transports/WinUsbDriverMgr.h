#pragma once

#include "Transports/UsbDriverMgr.h"

#include <QString>

#include <memory>

class IUsbDeviceHandle;
class IUsbHost;
class WinUsbDriver;

// One device place of the local USB manager.
struct WinUsbDeviceSlot
{
    std::unique_ptr<WinUsbDriver> driver;
    // Where the device sits (bus, port path, address).
    QString instance;
    std::unique_ptr<IUsbDeviceHandle> device;
    int vendorId = 0;
    int productId = 0;
    bool highSpeed = false;
    bool present = false;
};

// Finds the maker's devices (and the spectrometers) on the computer's own USB
// ports, opens new ones, loads blank bridges with their loader firmware, drops
// devices that went away and reports all of it to the handler. At most ten
// devices at a time. Without USB access on the computer it stays inert.
// Driven from the hardware manager's thread only.
class WinUsbDriverMgr : public UsbDriverMgr
{
public:
    static constexpr int kSlotCount = 10;

    explicit WinUsbDriverMgr(std::unique_ptr<IUsbHost> host);
    ~WinUsbDriverMgr() override;

    // Scans the maker's vendor id, then the spectrometers'; answers whether the
    // second scan added a device.
    bool UpdateDevices(UsbDriverEventHandler* handler) override;
    bool DisconnectDevice(UsbDriverEventHandler* handler, UsbDriver* driver) override;
    bool GetDrivers(std::vector<UsbDriver*>& drivers, int productId) override;
    // A "USB:" name of a present driver announces that driver again and gives it.
    UsbDriver* ConnectDevice(UsbDriverEventHandler* handler, const QString& deviceName) override;

    // Reports gone devices, then opens new devices of the vendor; true when
    // one was added.
    bool ScanInterfaceClass(int vendorId, UsbDriverEventHandler* handler);

private:
    void ReleaseSlot(WinUsbDeviceSlot& slot);

    std::unique_ptr<IUsbHost> m_host;
    WinUsbDeviceSlot m_slots[kSlotCount];
};
