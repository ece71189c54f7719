/*
 * Finds serial ports by reading the kernel's tty folder and the USB attribute files behind it; no
 * port is opened. EnumerateComPorts filters the names, and FindUsbIdentity follows a name to its
 * USB device for the dongle search and the description. Nothing is cached, so a call sees the
 * ports present at that moment.
 */
#include "Transports/SerialPortDirectory.h"

#include "Transports/UsbTransportConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// A file that cannot be opened gives the same empty string as an empty one.
QString ReadTrimmed(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The files hold bare hex digits: "0403" gives 0x0403, which is 1027. Missing or malformed text
// gives -1, which no real id can be.
int ReadHexId(const QString& path)
{
    bool ok = false;
    const int value = ReadTrimmed(path).toInt(&ok, 16);
    return ok ? value : -1;
}

bool IsPortName(const QString& name, bool hasDevice)
{
    if (name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM")) ||
        name.startsWith(QLatin1String("rfcomm")))
        return true;
    // The kernel lists every possible built-in port; only those bound to a
    // device exist.
    return name.startsWith(QLatin1String("ttyS")) && hasDevice;
}

} // namespace

SerialPortDirectory::SerialPortDirectory() : SerialPortDirectory(QStringLiteral("/sys")) {}

SerialPortDirectory::SerialPortDirectory(const QString& sysfsRoot)
    : m_ttyFolder(sysfsRoot + QStringLiteral("/class/tty"))
{
}

void SerialPortDirectory::EnumerateComPorts(QStringList& names) const
{
    // Collected apart so that sorting leaves names already in the caller's list where they are.
    // The order is by character: ttyUSB10 comes before ttyUSB2.
    QStringList found;
    const QDir folder(m_ttyFolder);
    const QStringList entries = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& entry : entries) {
        const bool hasDevice = QFileInfo::exists(folder.filePath(entry + QStringLiteral("/device")));
        if (IsPortName(entry, hasDevice))
            found.append(entry);
    }
    std::sort(found.begin(), found.end());
    names.append(found);
}

bool SerialPortDirectory::FindUsbIdentity(const QString& name, UsbIdentity* identity) const
{
    const QFileInfo device(m_ttyFolder + QLatin1Char('/') + name + QStringLiteral("/device"));
    // Resolves the sysfs links to the real folder, so that cutting off path parts climbs the
    // device tree; a missing port gives an empty path and the loop does not run. For a path ending
    // in 1-2/1-2:1.0/ttyUSB0, step 0 looks in ttyUSB0, step 1 in the interface 1-2:1.0, and step 2
    // finds idVendor in 1-2.
    QString folder = device.canonicalFilePath();
    // Interface, then device: a few steps up at most.
    for (int step = 0; step < 4 && !folder.isEmpty(); ++step) {
        if (QFileInfo::exists(folder + QStringLiteral("/idVendor"))) {
            identity->vendorId = ReadHexId(folder + QStringLiteral("/idVendor"));
            identity->productId = ReadHexId(folder + QStringLiteral("/idProduct"));
            identity->product = ReadTrimmed(folder + QStringLiteral("/product"));
            // The first folder with an idVendor decides; climbing on after an unreadable id would
            // reach the hub and report its ids instead.
            return identity->vendorId >= 0 && identity->productId >= 0;
        }
        const int slash = folder.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            break;
        folder = folder.left(slash);
    }
    return false;
}

QString SerialPortDirectory::FindBgapiDonglePort() const
{
    QStringList names;
    EnumerateComPorts(names);
    // Goes in sorted order, so with two dongles the same one is picked each time. Ports without a
    // USB device are passed over.
    for (const QString& name : names) {
        UsbIdentity identity;
        if (!FindUsbIdentity(name, &identity))
            continue;
        const bool byText = identity.product.contains(UsbTransportConfig::kBgapiDongleProductText);
        const bool byIds = identity.vendorId == UsbTransportConfig::kBgapiDongleVendorId &&
                           identity.productId == UsbTransportConfig::kBgapiDongleProductId;
        if (byText || byIds)
            return name;
    }
    return QString();
}

QString SerialPortDirectory::GetPortDescription(const QString& name) const
{
    UsbIdentity identity;
    if (!FindUsbIdentity(name, &identity))
        return QString();
    // Ids are padded to four digits and then put in upper case: 0x10c4 and 0xea60 give
    // VID_10C4&PID_EA60.
    const QString ids = QStringLiteral("VID_%1&PID_%2")
                            .arg(identity.vendorId, 4, 16, QLatin1Char('0'))
                            .arg(identity.productId, 4, 16, QLatin1Char('0'))
                            .toUpper();
    if (identity.vendorId == UsbTransportConfig::kFtdiVendorId)
        return QStringLiteral("FTDIBUS\\COMPORT&") + ids;
    return QStringLiteral("USB\\") + ids;
}

void EnumerateComPorts(QStringList& names)
{
    SerialPortDirectory().EnumerateComPorts(names);
}

QString FindBgapiDonglePort()
{
    return SerialPortDirectory().FindBgapiDonglePort();
}
