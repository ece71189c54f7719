#pragma once

#include "Transports/UsbDriver.h"

#include <QtGlobal>

#include <memory>

class INorvaKernelDriver;

// A device of the maker's kernel-mode driver: every request is an I/O control
// call on one of two handles of the device's name. The control handle carries
// requests; a clone on the second handle serves a data thread's bulk reads, so
// the two never share a handle and take no lock.
class NorvaUsbDriver : public UsbDriver
{
public:
    // The back end must outlive the driver.
    explicit NorvaUsbDriver(INorvaKernelDriver& kernel);
    // Closes both handles (not the clone's copy of the data handle).
    ~NorvaUsbDriver() override;

    // Takes both handles, reads the device descriptor and, for the maker's
    // generic product id 2, the real id by request 0xED. False when the
    // descriptor cannot be read; the handles are then still owned.
    bool Open(int controlHandle, int dataHandle);

    int GetVendorId() const override { return m_vendorId; }
    int GetProductId() const override { return m_productId; }
    bool IsHighSpeed() const override { return false; }
    QString GetDeviceName() const override { return QString(); }
    int GetTransportKind() const override { return UsbTransportLocal; }
    qint32 GetUsbFrameNumber() override;
    bool VendorRequestIn(int request, int value, int index, void* buffer, int length,
                         int* transferred) override;
    bool VendorRequestOut(int request, int value, int index, const void* data, int length) override;
    bool BulkReadRequest(int endpoint, void* buffer, int length, int* transferred) override;
    bool BulkWriteRequest(int endpoint, const void* data, int length, int* transferred) override;
    bool ResetPipe(int endpoint) override;
    bool AbortPipe(int endpoint) override;
    bool SetPipeTimeout(int milliseconds) override;
    // The clone on the data handle, made on first use; null without one.
    UsbDriver* GetDataDriver() override;

    // The kernel driver's pipe number of an endpoint, from a cache of four
    // endpoints; -1 when no lookup answers or the cache is full.
    int LookupPipe(int endpoint);

    static constexpr int kPipeCacheSize = 4;

private:
    struct PipeEntry
    {
        quint32 endpoint = 0; // 0: free
        quint32 pipe = 0;
    };

    bool CallOnPipe(quint32 code, int endpoint, void* buffer, int length, int* transferred);

    INorvaKernelDriver& m_kernel;
    int m_controlHandle;
    int m_dataHandle;
    std::unique_ptr<NorvaUsbDriver> m_dataDriver;
    int m_vendorId = 0;
    int m_productId = 0;
    PipeEntry m_pipes[kPipeCacheSize];
};
