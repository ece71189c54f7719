#pragma once

#include <QString>
#include <QVector>

#include <array>

// One firmware component of a device: the version read from the device, the
// version the catalog offers and the optional-upgrade threshold, each as
// major, minor, 0, 0. A plain value record.
class FirmwareVersion
{
public:
    using Numbers = std::array<int, 4>;

    QString displayName;
    QString fileName;
    QString dateText;
    int catalogId = 0;
    Numbers current{};
    Numbers optional{};
    Numbers catalog{};
    bool bootMode = false;
    bool bleOnly = false;

    // Major and minor folded into one comparable number.
    static int PackedVersion(const Numbers& numbers) { return numbers[0] * 65536 + numbers[1]; }
    // The catalog offers something newer than the device runs.
    bool IsNewerAvailable() const { return PackedVersion(catalog) > PackedVersion(current); }
    bool HasCatalogVersion() const { return catalog[0] != 0 || catalog[1] != 0; }
};

// The components of one device in the order they were read, and whether its
// USB connection is the wireless link.
class FirmwareVersionList : public QVector<FirmwareVersion>
{
public:
    bool overWirelessLink = false;
};
