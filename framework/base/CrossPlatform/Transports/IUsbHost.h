#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

// One opened USB device: control and bulk transfers, pipe control and its
// presence. Transfers may run on two threads at once; the handle's owner
// makes sure none is running when it deletes the handle.
class IUsbDeviceHandle
{
public:
    // The speeds QuerySpeed answers.
    enum Speed
    {
        SpeedUnknown = 0,
        SpeedLow = 1,
        SpeedFull = 2,
        SpeedHigh = 3,
        SpeedSuper = 4
    };

    virtual ~IUsbDeviceHandle() = default;
    // The 18-byte device descriptor.
    virtual bool ReadDeviceDescriptor(uchar* descriptor) = 0;
    // A Speed, or -1 when the device is gone.
    virtual int QuerySpeed() = 0;
    // One control transfer; the direction is bit 7 of requestType.
    virtual bool ControlTransfer(int requestType, int request, int value, int index, void* data, int length,
                                 int* transferred) = 0;
    // One bulk transfer; the direction is bit 7 of the endpoint address.
    virtual bool BulkTransfer(int endpoint, void* data, int length, int* transferred) = 0;
    // Clears a halt (stall) of the endpoint.
    virtual bool ClearHalt(int endpoint) = 0;
    // Cancels the transfers under way on the endpoint; they end in failure.
    virtual bool AbortTransfers(int endpoint) = 0;
    // The time-out of later transfers; 0 waits without limit.
    virtual bool SetTransferTimeout(int milliseconds) = 0;
    // The bus's current 1 ms frame number, negative when the platform does not tell.
    virtual qint32 GetFrameNumber() = 0;
};

// The computer's USB host as the local USB manager needs it: which devices of
// a vendor are present, each named by where it sits, and opening one.
class IUsbHost
{
public:
    virtual ~IUsbHost() = default;
    // False when the platform's USB access could not start: the manager stays inert.
    virtual bool IsAvailable() const = 0;
    // The instances (bus, port path and address) of the present devices of the vendor.
    virtual QStringList ListDevices(int vendorId) = 0;
    // Opens the device for this program alone (kernel drivers detached); null on failure.
    virtual std::unique_ptr<IUsbDeviceHandle> OpenDevice(const QString& instance) = 0;
};
