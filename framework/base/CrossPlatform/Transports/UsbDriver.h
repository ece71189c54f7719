#pragma once

#include <QByteArray>
#include <QString>

// What kind of link a USB driver reaches its device over.
enum UsbDriverTransportKind
{
    UsbTransportNone = 0,
    UsbTransportLocal = 1,
    UsbTransportWirelessLink = 2,
};

// One of the maker's USB devices as the protocol drivers see it: vendor
// requests on the control pipe and bulk transfers on numbered endpoints
// (bit 7 set for IN). The base class itself is a valid null driver on which
// every request fails without touching its outputs.
//
// Threads: requests may come from the owner's thread and from one data thread
// of a protocol driver at once; each transport says how it copes.
class UsbDriver
{
public:
    // The bridge's register whose low bit holds its processor in reset.
    static constexpr int kBridgeResetRegister = 0x7F92;

    UsbDriver() = default;
    virtual ~UsbDriver();
    UsbDriver(const UsbDriver&) = delete;
    UsbDriver& operator=(const UsbDriver&) = delete;

    virtual int GetVendorId() const;
    virtual int GetProductId() const;
    virtual bool IsHighSpeed() const;
    // The name under which the device's manager connects it again.
    virtual QString GetDeviceName() const;
    // A UsbDriverTransportKind value.
    virtual int GetTransportKind() const;
    // The current 1 ms frame number of the device's bus, or a failure value.
    virtual qint32 GetUsbFrameNumber();
    // A vendor control transfer to the device; only the low 16 bits of value
    // and index are used. transferred, when given, receives the bytes moved.
    virtual bool VendorRequestIn(int request, int value, int index, void* buffer, int length,
                                 int* transferred);
    virtual bool VendorRequestOut(int request, int value, int index, const void* data, int length);
    virtual bool BulkReadRequest(int endpoint, void* buffer, int length, int* transferred);
    virtual bool BulkWriteRequest(int endpoint, const void* data, int length, int* transferred);
    // Clears a stalled endpoint.
    virtual bool ResetPipe(int endpoint);
    // Cancels the transfers under way on an endpoint.
    virtual bool AbortPipe(int endpoint);
    virtual bool SetPipeTimeout(int milliseconds);
    // The driver a protocol driver's data thread reads bulk data through.
    virtual UsbDriver* GetDataDriver();

    // The product id the device reports through request 0xED (the real one
    // of a device that enumerates with a generic id), or -1.
    int ReadProductIdByRequest();
    // Writes the configured loader image into the USB bridge of the older USB
    // link: its core is held in reset at 0x7F92, the image goes in 1000-byte
    // chunks by offset, then the core is released. False at the first refused
    // request, or when no image is configured.
    bool DownloadLoaderFirmware();
    bool DownloadLoaderFirmware(const QByteArray& image);

    // Stand-ins for protocol drivers that have no device yet.
    static UsbDriver& NullUsbDriver();
    static UsbDriver& SecondNullUsbDriver();
};
