#pragma once

#include "Transports/IUsbHost.h"

struct libusb_context;

// The computer's USB host through libusb-1.0. Device instances read
// "<bus>-<port>.<port>...@<address>", so a device plugged again (a new address)
// is a new device. A user needs access to the device nodes: the udev rules
// that the install script puts in place give it to the maker's devices.
class ZLibUsbHost : public IUsbHost
{
public:
    ZLibUsbHost();
    ~ZLibUsbHost() override;
    ZLibUsbHost(const ZLibUsbHost&) = delete;
    ZLibUsbHost& operator=(const ZLibUsbHost&) = delete;

    bool IsAvailable() const override { return m_context != nullptr; }
    QStringList ListDevices(int vendorId) override;
    std::unique_ptr<IUsbDeviceHandle> OpenDevice(const QString& instance) override;

private:
    libusb_context* m_context = nullptr;
};
