#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// The data of the maker's products that the USB layer is configured with:
// the maker's vendor id, the ids of the serial devices it looks for, and the
// loader image of the older USB link's bridge.
// Process-wide; safe on any thread. The vendor ids here must match the ones
// in scripts/udev/70-kinetra-usb.rules, which gives users access to them.
class UsbTransportConfig
{
public:
    UsbTransportConfig() = delete;

    // The vendor id of the maker's own devices.
    static constexpr int kDefaultMakerVendorId = 0x2A4E;
    // The vendor id of the spectrometers the program drives beside them.
    static constexpr int kSpectrometerVendorId = 0x2457;
    // The Bluetooth LE dongle spoken to in BGAPI over its serial port: found
    // by its product text or by its vendor and product ids.
    static constexpr int kBgapiDongleVendorId = 0x2458;
    static constexpr int kBgapiDongleProductId = 0x0001;
    static constexpr const char* kBgapiDongleProductText = "Bluegiga Bluetooth Low Energy";
    // FTDI's vendor id: the balance's serial cable (product 0x6001) carries
    // an FTDI chip, and the balance driver knows it by that pair.
    static constexpr int kFtdiVendorId = 0x0403;
    static constexpr int kFtdiSerialProductId = 0x6001;
    // The length of a standard USB device descriptor.
    static constexpr int kDeviceDescriptorLength = 18;
    // The product id under which a maker's device answers until a vendor
    // request reads its real one.
    static constexpr int kGenericProductId = 2;

    static int GetMakerVendorId();
    static void SetMakerVendorId(int vendorId);
    // The maker's vendor id, then the spectrometers': what the local USB
    // manager enumerates, in that order.
    static QVector<int> GetEnumeratedVendorIds();

    // Empty until one is set or loaded.
    static QByteArray GetLoaderImage();
    static void SetLoaderImage(const QByteArray& image);
    // Reads the image from a file; false (and the image unchanged) when the
    // file cannot be read or is empty.
    static bool LoadLoaderImage(const QString& path);
};
