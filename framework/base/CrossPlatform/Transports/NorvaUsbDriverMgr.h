#pragma once

#include "Transports/UsbDriverMgr.h"

#include <memory>

class INorvaKernelDriver;
class NorvaUsbDriver;

// Finds the devices of the maker's kernel-mode driver by trying its ten
// numbered device names on every rescan, and owns one driver per name.
class NorvaUsbDriverMgr : public UsbDriverMgr
{
public:
    static constexpr int kSlotCount = 10;

    explicit NorvaUsbDriverMgr(std::unique_ptr<INorvaKernelDriver> kernel);
    ~NorvaUsbDriverMgr() override;

    bool UpdateDevices(UsbDriverEventHandler* handler) override;
    bool DisconnectDevice(UsbDriverEventHandler* handler, UsbDriver* driver) override;
    bool GetDrivers(std::vector<UsbDriver*>& drivers, int productId) override;
    // These devices are only found by rescanning: always null.
    UsbDriver* ConnectDevice(UsbDriverEventHandler* handler, const QString& deviceName) override;

    // "\\.\nvusb-" and the index.
    static QString GetDeviceName(int index);

private:
    std::unique_ptr<INorvaKernelDriver> m_kernel;
    std::unique_ptr<NorvaUsbDriver> m_slots[kSlotCount];
};
