#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// The data of the maker's products that the USB layer is configured with:
// the maker's vendor id and the loader image of the older USB link's bridge.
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
