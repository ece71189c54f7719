#pragma once

#include "Transports/IBLEDeviceEvents.h"
#include "Transports/UsbDriver.h"

#include <QByteArray>
#include <QMutex>
#include <QVector>
#include <QWaitCondition>

#include <deque>
#include <memory>

class WirelessSensorEmulator;

// A wireless sensor on its USB cable, from the device's side: the USB device
// whose bulk pipes carry the sensor protocol's tunnel. Packets the host
// writes on pipe 3 go to a WirelessSensorEmulator as characteristic writes;
// what that sensor says comes back as 64-byte bulk IN packets on pipe 0x82
// (channel, role, data), read by whoever blocks in BulkReadRequest. Vendor
// requests are recorded. Unplug makes every read and write fail from then on,
// as a pulled cable does; AbortPipe ends a blocked read once (unless the read
// is still in the time a slow transport lets aborts pass unheeded).
//
// Owns its sensor emulator and is its event sink. Safe on any thread.
class WirelessSensorUsbEmulator : public UsbDriver, private IBLEDeviceEvents
{
public:
    struct VendorRequest
    {
        int request = 0;
        int value = 0;
        int index = 0;
    };

    explicit WirelessSensorUsbEmulator(int productId = 1024,
                                       const QString& deviceName = QStringLiteral("wireless-usb-1"));
    ~WirelessSensorUsbEmulator() override;

    // The sensor behind the cable (scripted replies, packets, bursts).
    WirelessSensorEmulator& Sensor() { return *m_sensor; }

    // Scripting.
    void SetWriteFails(bool fails);
    void Unplug();
    // Each blocked read lets the aborts of its first milliseconds pass
    // unheeded, as a transport slow to cancel a transfer does; an abort
    // after that ends it.
    void SetAbortsIgnoredForMs(int milliseconds);
    // A raw bulk IN packet, as the device would send it.
    void QueueInPacket(const QByteArray& packet);

    // What the host did.
    QVector<QByteArray> GetOutPackets() const;
    QVector<VendorRequest> GetVendorRequests() const;
    QVector<int> GetResetPipes() const;
    // Bulk IN packets sent and not yet read.
    int GetPendingInCount() const;
    // Whether a reader is blocked in BulkReadRequest now.
    bool IsReaderWaiting() const;

    // UsbDriver.
    int GetVendorId() const override;
    int GetProductId() const override { return m_productId; }
    QString GetDeviceName() const override { return m_deviceName; }
    int GetTransportKind() const override { return UsbTransportLocal; }
    bool VendorRequestIn(int request, int value, int index, void* buffer, int length,
                         int* transferred) override;
    bool VendorRequestOut(int request, int value, int index, const void* data, int length) override;
    bool BulkReadRequest(int endpoint, void* buffer, int length, int* transferred) override;
    bool BulkWriteRequest(int endpoint, const void* data, int length, int* transferred) override;
    bool ResetPipe(int endpoint) override;
    bool AbortPipe(int endpoint) override;
    UsbDriver* GetDataDriver() override { return this; }

private:
    // IBLEDeviceEvents: what the sensor emulator says, queued as bulk IN packets.
    void OnRecvData(int characteristicId, const quint8* bytes, int length) override;

    const int m_productId;
    const QString m_deviceName;
    std::unique_ptr<WirelessSensorEmulator> m_sensor;

    mutable QMutex m_mutex;
    QWaitCondition m_inChanged;
    std::deque<QByteArray> m_in;
    QVector<QByteArray> m_out;
    QVector<VendorRequest> m_vendorRequests;
    QVector<int> m_resetPipes;
    bool m_unplugged = false;
    bool m_writeFails = false;
    int m_aborts = 0;
    int m_abortsIgnoredMs = 0;
    int m_readersWaiting = 0;
};
