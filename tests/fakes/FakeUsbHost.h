/*
 * Simulates plugging, listing and opening USB devices from a table of records kept by instance
 * name. A test plugs a device and may then change its record to make opens or descriptor reads
 * fail. An opened handle refers to that same record, so a later unplug or flag change shows
 * through handles already open. Transfers are passed on to the record's backing driver, which the
 * host does not own.
 */
#pragma once

#include "Transports/IUsbHost.h"
#include "Transports/UsbDriver.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

// A USB host whose devices a test plugs and unplugs. Transfers go to a
// backing driver (an emulator); the handle reports the device gone once it is
// unplugged. The devices must outlive the handles opened on them.
class FakeUsbHost : public IUsbHost
{
public:
    struct Device
    {
        QString instance;
        int vendorId = 0;
        int productId = 0;
        int speed = IUsbDeviceHandle::SpeedHigh;
        bool present = true;
        bool failOpen = false;
        bool failDescriptor = false;
        UsbDriver* backing = nullptr;
        int opens = 0;
    };

    bool available = true;
    QStringList listedVendors;

    // Plugging a known instance again resets its record, including the failure flags and the open
    // count, and moves it to the end of the listing. The record keeps its place in the map, so a
    // handle opened earlier sees the new device.
    Device& Plug(const QString& instance, int vendorId, int productId, UsbDriver* backing = nullptr)
    {
        Device& device = m_devices[instance];
        device = Device();
        device.instance = instance;
        device.vendorId = vendorId;
        device.productId = productId;
        device.backing = backing;
        m_order.removeAll(instance);
        m_order.append(instance);
        return device;
    }
    void Unplug(const QString& instance)
    {
        // The record is only marked absent and not removed, because open handles hold a reference
        // to it.
        if (m_devices.contains(instance))
            m_devices[instance].present = false;
        m_order.removeAll(instance);
    }
    // An unknown instance gets a default record here, which ListDevices does not report because it
    // never entered m_order.
    Device& Get(const QString& instance) { return m_devices[instance]; }

    bool IsAvailable() const override { return available; }
    QStringList ListDevices(int vendorId) override
    {
        // The vendor is logged in hex without a prefix or padding, so 0x0A12 becomes "a12".
        listedVendors.append(QString::number(vendorId, 16));
        QStringList instances;
        // Walking m_order gives the order of plugging; the map itself would sort by instance name.
        for (const QString& instance : m_order) {
            if (m_devices[instance].present && m_devices[instance].vendorId == vendorId)
                instances.append(instance);
        }
        return instances;
    }
    std::unique_ptr<IUsbDeviceHandle> OpenDevice(const QString& instance) override
    {
        if (!m_devices.contains(instance) || !m_devices[instance].present || m_devices[instance].failOpen)
            return nullptr;
        // Only opens that succeed are counted; the refusals above return before this.
        ++m_devices[instance].opens;
        return std::make_unique<Handle>(m_devices[instance]);
    }

private:
    class Handle : public IUsbDeviceHandle
    {
    public:
        explicit Handle(Device& device) : m_device(device) {}
        bool ReadDeviceDescriptor(uchar* d) override
        {
            if (m_device.failDescriptor)
                return false;
            // The buffer must hold 18 bytes, the length of a USB device descriptor. The ids go in
            // low byte first: product 0x1234 gives d[10] = 0x34 and d[11] = 0x12.
            std::fill(d, d + 18, uchar(0));
            d[0] = 18;
            d[1] = 1;
            d[8] = uchar(m_device.vendorId);
            d[9] = uchar(m_device.vendorId >> 8);
            d[10] = uchar(m_device.productId);
            d[11] = uchar(m_device.productId >> 8);
            return true;
        }
        int QuerySpeed() override { return m_device.present ? m_device.speed : -1; }
        bool ControlTransfer(int type, int request, int value, int index, void* data, int length,
                             int* transferred) override
        {
            if (!m_device.present || !m_device.backing)
                return false;
            // 0xC0 is a vendor request to the device that reads data, and 0x40 one that writes;
            // other request types fail.
            if (type == 0xC0)
                return m_device.backing->VendorRequestIn(request, value, index, data, length, transferred);
            if (type != 0x40 || !m_device.backing->VendorRequestOut(request, value, index, data, length))
                return false;
            // VendorRequestOut reports no byte count, so a successful write counts as the full
            // length.
            if (transferred)
                *transferred = length;
            return true;
        }
        bool BulkTransfer(int endpoint, void* data, int length, int* transferred) override
        {
            if (!m_device.present || !m_device.backing)
                return false;
            // Bit 7 of a USB endpoint address gives the direction: 0x81 reads from the device,
            // 0x02 writes to it.
            return (endpoint & 0x80)
                       ? m_device.backing->BulkReadRequest(endpoint, data, length, transferred)
                       : m_device.backing->BulkWriteRequest(endpoint, data, length, transferred);
        }
        bool ClearHalt(int endpoint) override
        {
            return m_device.backing && m_device.backing->ResetPipe(endpoint);
        }
        bool AbortTransfers(int endpoint) override
        {
            return m_device.backing && m_device.backing->AbortPipe(endpoint);
        }
        bool SetTransferTimeout(int milliseconds) override { return milliseconds >= 0; }
        qint32 GetFrameNumber() override
        {
            return m_device.backing ? m_device.backing->GetUsbFrameNumber() : 0;
        }

    private:
        Device& m_device;
    };

    QMap<QString, Device> m_devices;
    QStringList m_order;
};
