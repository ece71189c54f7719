#pragma once

#include "Transports/UsbDriver.h"

#include <QtGlobal>

struct WinUsbDeviceSlot;

// A device of the local USB manager. It holds only its slot, which the
// manager owns; every query reads the slot. Its name "USB:" and a process-
// unique number in hexadecimal is never given to another driver, so a stale
// name can never bind to a device plugged later.
class WinUsbDriver : public UsbDriver
{
public:
    explicit WinUsbDriver(WinUsbDeviceSlot* slot);

    // The number in the name, never 0 and never reused in the process.
    quint64 GetIdentity() const { return m_identity; }

    int GetVendorId() const override;
    int GetProductId() const override;
    bool IsHighSpeed() const override;
    QString GetDeviceName() const override;
    int GetTransportKind() const override { return UsbTransportLocal; }
    // 0 when the bus does not tell its frame number.
    qint32 GetUsbFrameNumber() override;
    bool VendorRequestIn(int request, int value, int index, void* buffer, int length,
                         int* transferred) override;
    bool VendorRequestOut(int request, int value, int index, const void* data, int length) override;
    // Only on IN endpoints.
    bool BulkReadRequest(int endpoint, void* buffer, int length, int* transferred) override;
    // Only on OUT endpoints.
    bool BulkWriteRequest(int endpoint, const void* data, int length, int* transferred) override;
    bool ResetPipe(int endpoint) override;
    bool AbortPipe(int endpoint) override;
    // One time-out for the IN and OUT pipes.
    bool SetPipeTimeout(int milliseconds) override;
    UsbDriver* GetDataDriver() override { return this; }

private:
    WinUsbDeviceSlot* m_slot;
    quint64 m_identity;
};
