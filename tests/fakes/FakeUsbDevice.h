#pragma once

#include "Transports/UsbDriver.h"
#include "Transports/UsbTransportConfig.h"

#include <QString>

// A USB device as a manager reports it: only its identity, which the test
// sets; every request fails, as the null driver's do.
class FakeUsbDevice : public UsbDriver
{
public:
    explicit FakeUsbDevice(int productId, int vendorId = UsbTransportConfig::GetMakerVendorId(),
                           int transportKind = UsbTransportLocal)
        : m_vendorId(vendorId), m_productId(productId), m_transportKind(transportKind)
    {
    }

    int GetVendorId() const override { return m_vendorId; }
    int GetProductId() const override { return m_productId; }
    int GetTransportKind() const override { return m_transportKind; }
    QString GetDeviceName() const override { return name; }

    QString name;

private:
    int m_vendorId;
    int m_productId;
    int m_transportKind;
};
