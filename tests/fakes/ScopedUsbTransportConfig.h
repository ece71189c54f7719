#pragma once

#include "Transports/UsbTransportConfig.h"

// Restores the process-wide USB configuration (vendor id, loader image) when
// it goes out of scope, so a test that changes it leaks nothing.
class ScopedUsbTransportConfig
{
public:
    ScopedUsbTransportConfig()
        : m_vendorId(UsbTransportConfig::GetMakerVendorId()), m_image(UsbTransportConfig::GetLoaderImage())
    {
    }
    ~ScopedUsbTransportConfig()
    {
        UsbTransportConfig::SetMakerVendorId(m_vendorId);
        UsbTransportConfig::SetLoaderImage(m_image);
    }
    ScopedUsbTransportConfig(const ScopedUsbTransportConfig&) = delete;
    ScopedUsbTransportConfig& operator=(const ScopedUsbTransportConfig&) = delete;

private:
    int m_vendorId;
    QByteArray m_image;
};
