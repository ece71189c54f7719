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

    // The catalog's version against the device's.
    bool IsCatalogOlder() const;
    bool IsCatalogNotNewer() const;
    bool IsNewerAvailable() const;
    bool IsCatalogNotOlder() const;
    bool IsCatalogSame() const;
    // The device's version against a version text ("1.9").
    bool IsCurrentBefore(const QString& text) const;
    bool IsCurrentAtMost(const QString& text) const;
    bool IsCurrentAfter(const QString& text) const;
    bool IsCurrentAtLeast(const QString& text) const;
    bool IsCurrentEqual(const QString& text) const;
    // The catalog names an optional-upgrade threshold and the device has
    // reached it: the device is not asked to upgrade.
    bool IsOptionalSatisfied() const;
    void SetCurrent(int major, int minor, int third, int fourth);

    QString displayName;
    QString fileName;
    QString dateText;
    int catalogId = 0;
    Numbers current{};
    Numbers optional{};
    Numbers catalog{};
    bool bootMode = false;
    bool bleOnly = false;

    bool HasCatalogVersion() const { return catalog[0] != 0 || catalog[1] != 0; }
};

// -1, 0 or 1: the first element that differs decides.
int CompareVersionNumbers(const FirmwareVersion::Numbers& left, const FirmwareVersion::Numbers& right);
// The text split at every "."; at most four decimal parts, 0 for a part that
// is no number and for those missing.
FirmwareVersion::Numbers ParseVersionNumbers(const QString& text);
int CompareVersionWithText(const FirmwareVersion::Numbers& version, const QString& text);
// A device's version text from its build date on: from the first of "Jan ",
// "Feb ", … "Dec " (tried in that order) that occurs in it; "" when none does.
QString ExtractBuildDate(const QString& text);

// The components of one device in the order they were read, and whether its
// USB connection is the wireless link.
class FirmwareVersionList : public QVector<FirmwareVersion>
{
public:
    bool overWirelessLink = false;
};
