/*
 * Keeps the firmware state of one connected device and carries its upgrade from version check to
 * result. Drivers are bound first. ReadVersions then asks the device what it runs and pairs each
 * component with its catalog row, and RunUpgrade judges that list, asks through the registry and
 * hands over to the family's actions. RunUpgrade returns at once when the list is empty, so the
 * versions must be read before it. Progress and the final status go out through the registry's
 * events, and a subscriber's cancel comes back the same way. WriteUniqueId and ReadUniqueId share
 * one layout of addresses, chosen by product id.
 */
#include "Firmware/NorvaFirmwareDevice.h"

#include "Firmware/FirmwareCatalog.h"
#include "Firmware/NorvaFirmware.h"
#include "Firmware/NorvaFirmwareActions.h"
#include "Firmware/NorvaFirmwareEnvironment.h"
#include "FirmwareFiles/FirmwareFileLookup.h"
#include "Transports/NorvaBLEDriver.h"
#include "Transports/TrellisDriver.h"
#include "Transports/UsbDriver.h"

#include <QDebug>
#include <QRegularExpression>
#include <QtEndian>

#include <atomic>

namespace {

constexpr int kBlankRoamerVendorId = 0x0547;
constexpr int kRoamerDefaultProductId = 0x2131;
constexpr int kGraniteProductId = 257;
const QString kDatasheetLanguageFile = QStringLiteral("\\\\__flash\\datasheets\\datasheet.lang");

// One answer to the interface query: version numbers, the reply text, and that text's first
// character as the running mode. ReadVersions and ReadBootMode take 'B' as the boot loader.
struct DeviceInfo
{
    int major = 0;
    int minor = 0;
    char mode = 0;
    QString text;
};

bool ReadDeviceInfo(TrellisDriver& trellis, DeviceInfo* info)
{
    // The reply is a fixed buffer that may carry a terminator and leftovers, so the text is built
    // from the received count and then cut at the first zero byte. An empty reply still succeeds,
    // with mode 0 and empty text.
    uchar text[64] = {};
    int count = 0;
    if (!trellis.ReadInterfaceInfo(&info->major, &info->minor, text, int(sizeof text), &count))
        return false;
    info->mode = count > 0 ? char(text[0]) : 0;
    info->text = QString::fromLatin1(reinterpret_cast<const char*>(text), count);
    const int end = info->text.indexOf(QChar(0));
    if (end >= 0)
        info->text.truncate(end);
    return true;
}

// A short read counts as a failure and leaves the caller's value untouched. The bytes are
// little-endian on the wire, so 01 02 00 00 gives 0x201 on any host.
bool ReadWord(TrellisDriver& trellis, quint32 address, quint32* value)
{
    uchar bytes[4] = {};
    int received = 0;
    if (!trellis.ReadMemory(address, bytes, 4, &received) || received != 4)
        return false;
    *value = qFromLittleEndian<quint32>(bytes);
    return true;
}

// The low 24 bits of the clock end up above an 8-bit counter, so ids made within the same
// millisecond still differ, up to 256 of them. With nowMs 1000 and a count of 1 the id is 1000 *
// 256 + 1 = 256001.
quint32 NextUniqueId(qint64 nowMs)
{
    static std::atomic<quint32> counter{0};
    const quint32 count = ++counter;
    return (quint32(nowMs) << 8) | (count & 0xFF);
}

// Built on the first call and kept for the life of the program, so folders and vendor id are those
// found at that moment. It serves records that have no registry.
const NorvaFirmwareEnvironment& ProgramEnvironment()
{
    static const NorvaFirmwareEnvironment environment = NorvaFirmwareEnvironment::FromResources();
    return environment;
}

// Puts the values into the placeholders of an interface string: "%1".."%4"
// when it has them, else its printf-style fields in order.
QString FillPlaceholders(QString format, const QStringList& values)
{
    if (format.contains(QLatin1String("%1"))) {
        // The pattern "%%1" becomes "%1" for i = 0 and "%2" for i = 1, because arg() replaces only
        // the "%1" part and leaves the leading percent sign.
        for (int i = 0; i < values.size(); ++i)
            format.replace(QStringLiteral("%%1").arg(i + 1), values[i]);
        return format;
    }
    // Matches fields such as "%s", "%d" or "%02d". The letter is not interpreted: the values are
    // already strings and are used strictly in order, so "%s %d.%02d" with Quartz, 1, 5 gives
    // "Quartz 1.5", without zero padding.
    static const QRegularExpression field(QStringLiteral("%[-0-9.]*[a-zA-Z]"));
    QString result;
    int from = 0;
    int next = 0;
    auto match = field.globalMatch(format);
    while (match.hasNext()) {
        const auto found = match.next();
        result += format.mid(from, found.capturedStart() - from);
        // A field with no value left becomes empty text, and surplus values are dropped, so a
        // translated string with a different number of fields cannot index past the list.
        result += next < values.size() ? values[next++] : QString();
        from = found.capturedEnd();
    }
    return result + format.mid(from);
}

} // namespace

NorvaFirmwareDevice::NorvaFirmwareDevice(NorvaFirmware* registry) : m_registry(registry) {}

const NorvaFirmwareEnvironment& NorvaFirmwareDevice::Environment() const
{
    return m_registry ? m_registry->Environment() : ProgramEnvironment();
}

void NorvaFirmwareDevice::BindUsbDriver(UsbDriver* driver)
{
    usbDriver = driver;
    if (driver)
        interfaceId = driver->GetProductId();
}

// Both bind methods set interfaceId, so with two drivers the later call decides it.
// InterfaceIdForDispatch does not depend on that order.
void NorvaFirmwareDevice::BindBLEDriver(NorvaBLEDriver* driver)
{
    bleDriver = driver;
    if (driver) {
        deviceName = driver->GetConnectName();
        interfaceId = driver->GetDeviceTypeId();
    }
}

QString NorvaFirmwareDevice::FamilyName(int interfaceId)
{
    switch (interfaceId) {
    case 2: return QStringLiteral("Tendril");
    case 3: return QStringLiteral("Roamer");
    case 5: return QStringLiteral("Dynamo");
    case 6: return QStringLiteral("Roamer Pelica");
    case 8: return QStringLiteral("Flint Vesk");
    case 9: return QStringLiteral("FlintLink");
    case 10: return QStringLiteral("Function Generator");
    case 11: return QStringLiteral("Skytether2");
    case 12: return QStringLiteral("Quartz");
    case 13: return QStringLiteral("FlintLink Air");
    case 14: return QStringLiteral("Shale");
    case 32: return QStringLiteral("Spectrometer");
    case 33: return QStringLiteral("Polarimeter");
    case 256: return QStringLiteral("Usb To Serial");
    case 257: return QStringLiteral("Granite");
    case 1024: return QStringLiteral("Skytether3");
    case 1025: return QStringLiteral("Wireless Temperature");
    case 1026: return QStringLiteral("Wireless pH");
    case 1027: return QStringLiteral("Wireless Pressure");
    case 1028: return QStringLiteral("Wireless Force");
    // The mask keeps the number to four hex digits, so a negative id such as -1 reads as 0xffff.
    case 1029: return QStringLiteral("Roller Kit");
    default: return QStringLiteral("Interface 0x%1").arg(interfaceId & 0xFFFF, 4, 16, QLatin1Char('0'));
    }
}

// Rebuilds the list from scratch. The order matters to callers that use positions, such as Needs
// and RunUpgrade: the BLE entry comes first when there is one, then the USB components in the
// order they are appended. A false return can leave the list empty and the boot flags cleared.
bool NorvaFirmwareDevice::ReadVersions()
{
    if (!usbDriver && !bleDriver)
        return false;
    bootMode = false;
    extendedBootMode = false;
    versions.clear();
    const NorvaFirmwareEnvironment& environment = Environment();
    FirmwareVersion usb;
    FirmwareVersion ble;
    DeviceInfo info;
    TrellisDriver trellis(false);
    // Only devices with the maker's vendor id, Granite excepted, are sent the interface query. For
    // the others info keeps its defaults, so mode is 0 and the loader flag below is false.
    const bool makers = usbDriver && usbDriver->GetVendorId() == environment.makerVendorId &&
                        usbDriver->GetProductId() != kGraniteProductId;
    if (usbDriver)
        trellis.SetUsbDriver(usbDriver);
    if (makers) {
        if (!ReadDeviceInfo(trellis, &info)) {
            // The driver is only borrowed, so it is detached before the local TrellisDriver goes
            // out of scope. The other methods here do the same on their way out.
            trellis.SetUsbDriver(nullptr);
            return false;
        }
        usb.dateText = ExtractBuildDate(info.text);
        usb.SetCurrent(info.major, info.minor, 0, 0);
    }
    const bool loader = info.mode == 'B';

    if (bleDriver) {
        int major = 0;
        int minor = 0;
        QString text;
        // A failed BLE read is tried once more. If that fails too, the device is unreadable only
        // when there is no USB driver; with one, the BLE component is listed as 0.0 and reading
        // goes on.
        bool read = bleDriver->GetFirmwareVersion(major, minor, text);
        if (!read)
            read = bleDriver->GetFirmwareVersion(major, minor, text);
        if (!read && !usbDriver) {
            return false;
        }
        ble.SetCurrent(read ? major : 0, read ? minor : 0, 0, 0);
        ble.dateText = text;
        ble.catalogId = bleDriver->GetDeviceTypeId();
        ble.bleOnly = !usbDriver;
        versions.append(ble);
        // With both drivers bound, the USB side adds a second component of its own, catalog id 29,
        // and the boot-loader flag is taken from the USB reply.
        if (usbDriver) {
            usb.catalogId = 29;
            bootMode = loader;
            usb.bootMode = bootMode;
            versions.append(usb);
        }
    }

    // This vendor id gives two entries, catalog ids 4 and 6. Unless it is also the maker's id, no
    // version was queried and both copies carry the default version.
    if (usbDriver && usbDriver->GetVendorId() == kBlankRoamerVendorId) {
        FirmwareVersion blank = usb;
        blank.catalogId = 4;
        versions.append(blank);
        blank.catalogId = 6;
        versions.append(blank);
    }

    if (makers) {
        // Copies the version read over USB under the given catalog id. The flag says whether mode
        // 'B' counts as a boot loader for this product; without it bootMode stays as it was, which
        // is false after the reset above.
        auto append = [&](int catalogId, bool bootFlag) {
            FirmwareVersion version = usb;
            version.catalogId = catalogId;
            if (bootFlag) {
                bootMode = loader;
                version.bootMode = bootMode;
            }
            versions.append(version);
        };
        const int product = usbDriver->GetProductId();
        switch (product) {
        case 2:
            // The major version selects the catalog row: below 2 the entry is id 1 and boot mode
            // is ruled out, from 2 on it is id 8 and the mode letter counts.
            if (info.major < 2) {
                bootMode = false;
                append(1, false);
            } else {
                append(8, true);
            }
            // The extra CPLD entry exists only for firmware strictly between 1.9 and 2.0. Its
            // major number is fixed at 1 and the minor comes from the device, so a failed read
            // lists it as 1.0.
            if (CompareVersionWithText(usb.current, QStringLiteral("1.9")) > 0 &&
                CompareVersionWithText(usb.current, QStringLiteral("2.0")) < 0) {
                int cpld = 0;
                if (!trellis.ReadCpldVersion(0, &cpld))
                    cpld = 0;
                FirmwareVersion version;
                version.catalogId = 3;
                version.SetCurrent(1, cpld, 0, 0);
                versions.append(version);
            }
            break;
        case 3: {
            append(4, false);
            FirmwareVersion cpld;
            cpld.catalogId = 6;
            // This version is not read from the device. It is copied from the catalog row, so the
            // entry's current and catalog versions come out equal.
            if (const FirmwareCatalogEntry* row = FirmwareCatalog::FindById(6))
                cpld.SetCurrent(row->version >> 16, row->version & 0xFFFF, 0, 0);
            versions.append(cpld);
            break;
        }
        case 5: append(7, false); break;
        case 6: {
            int components[3] = {0, 0, 0};
            // The component versions are asked for only in mode 'G'. In any other mode the zeros
            // stay, so the three components show as 0.0.
            if (info.mode == 'G')
                trellis.ReadComponentVersions(&components[0], &components[1], &components[2]);
            bootMode = info.mode == 'B';
            extendedBootMode = info.mode == 'X';
            const int ids[3] = {14, 15, 16};
            for (int i = 0; i < 3; ++i) {
                FirmwareVersion version = usb;
                version.catalogId = ids[i];
                version.dateText.clear();
                version.bootMode = bootMode;
                // A packed version holds the major in the upper 16 bits and the minor in the lower
                // 16: 0x00020005 is 2.5. The catalog rows below use the same packing.
                version.SetCurrent(components[i] >> 16, components[i] & 0xFFFF, 0, 0);
                versions.append(version);
            }
            FirmwareVersion sheets;
            sheets.catalogId = 17;
            // The datasheets have no version to read, so the language file stands in for one: if
            // it opens, they count as 1.0. The file is only probed and its handle closed at once.
            // Modes 'B' and 'X' skip the probe.
            if (!bootMode && !extendedBootMode) {
                const quint16 handle = trellis.OpenDeviceFile(kDatasheetLanguageFile, 0, 0, 0);
                if (handle != 0) {
                    trellis.CloseDeviceFile(handle);
                    sheets.SetCurrent(1, 0, 0, 0);
                }
            }
            versions.append(sheets);
            break;
        }
        // One product id covers two catalog rows: firmware below 2.0 belongs to id 11, and 2.0 or
        // later to id 25.
        case 9: append(CompareVersionWithText(usb.current, QStringLiteral("2.0")) < 0 ? 11 : 25, true); break;
        case 10: append(18, true); break;
        case 11: append(20, true); break;
        case 12: append(22, false); break;
        case 13: append(10, true); break;
        case 14: append(28, false); break;
        case 15: append(32, true); break;
        case 32: append(26, true); break;
        case 33: append(27, true); break;
        case 256:
            if (info.major >= 2) {
                append(9, true);
            } else {
                bootMode = false;
                append(0, false);
            }
            break;
        case 0xFFFF: append(29, true); break;
        default: break;
        }
    }
    trellis.SetUsbDriver(nullptr);

    versions.overWirelessLink = usbDriver && usbDriver->GetTransportKind() == UsbTransportWirelessLink;
    // Catalog data is added in one pass at the end, so the branches above need to set only the id
    // and current version. An entry whose id has no row stays in the list without catalog details.
    for (FirmwareVersion& version : versions) {
        const FirmwareCatalogEntry* row = FirmwareCatalog::FindById(version.catalogId);
        if (!row)
            continue;
        version.fileName = row->fileName;
        version.displayName = environment.InterfaceString(row->catalogKey);
        version.catalog = {row->version >> 16, row->version & 0xFFFF, 0, 0};
        version.optional = {row->optVersion >> 16, row->optVersion & 0xFFFF, 0, 0};
    }
    return true;
}

// Lighter than ReadVersions: the version list is untouched, so it can follow a restart without
// losing what was found before. Products with no rule below keep their earlier flag and still
// return true.
bool NorvaFirmwareDevice::ReadBootMode()
{
    if (!usbDriver)
        return false;
    if (usbDriver->GetVendorId() == kBlankRoamerVendorId)
        bootMode = true;
    if (usbDriver->GetVendorId() != Environment().makerVendorId || usbDriver->GetProductId() == kGraniteProductId)
        return true;
    TrellisDriver trellis(false);
    trellis.SetUsbDriver(usbDriver);
    DeviceInfo info;
    const bool read = ReadDeviceInfo(trellis, &info);
    trellis.SetUsbDriver(nullptr);
    if (!read)
        return false;
    const int product = usbDriver->GetProductId();
    switch (product) {
    case 2:
    // Here the mode letter counts only from major version 2 on, the same limit ReadVersions
    // applies to these two products.
    case 256: bootMode = info.major >= 2 && info.mode == 'B'; break;
    case 3: bootMode = false; break;
    case 6:
        bootMode = info.mode == 'B';
        extendedBootMode = info.mode == 'X';
        break;
    case 9:
    case 10:
    case 11:
    case 13:
    case 15:
    case 32:
    case 33:
    case 0xFFFF: bootMode = info.mode == 'B'; break;
    default:
        if (product >= 1024 && product <= 1279)
            bootMode = info.mode == 'B';
        break;
    }
    return true;
}

QString NorvaFirmwareDevice::GetVersionText() const
{
    const NorvaFirmwareEnvironment& environment = Environment();
    QStringList lines;
    for (const FirmwareVersion& version : versions) {
        // The order is fixed by the format strings: name, major, minor, then the date if there is
        // one. The separate string without a date avoids leaving an empty field in the line.
        QStringList values{version.displayName, QString::number(version.current[0]),
                           QString::number(version.current[1])};
        if (!version.dateText.isEmpty()) {
            values << version.dateText;
            lines << FillPlaceholders(environment.InterfaceString(QStringLiteral("FWVersionFormat")), values);
        } else {
            lines << FillPlaceholders(environment.InterfaceString(QStringLiteral("FWVersionFormatNoDate")),
                                      values);
        }
    }
    QString text = lines.join(QLatin1Char('\n'));
    if (bootMode)
        text += QLatin1Char('\n') + environment.InterfaceString(QStringLiteral("BootMode"));
    return text;
}

void NorvaFirmwareDevice::SetStep(int catalogId)
{
    stepId = catalogId;
    const FirmwareCatalogEntry* row = FirmwareCatalog::FindById(catalogId);
    stepName = row ? Environment().InterfaceString(row->catalogKey) : QString();
}

void NorvaFirmwareDevice::SetProgressRange(int from, int to)
{
    progressFrom = from;
    progressTo = to;
}

// Without a registry there is nobody to tell, so nothing happens. The subscribers write into this
// same status object, which is why cancel is read after the raise. The request is only ever set
// here; RunUpgrade clears it once a new upgrade is accepted.
void NorvaFirmwareDevice::RaiseStatus(int percent, bool done, bool failed, bool withStep)
{
    if (!m_registry)
        return;
    NorvaFirmwareUpgradeStatusEventArgs status;
    status.deviceName = deviceName;
    status.interfaceId = interfaceId;
    status.progress = percent;
    status.done = done;
    status.failed = failed;
    if (withStep) {
        status.stepName = stepName;
        status.stepId = stepId;
    }
    m_registry->UpgradeStatus.Raise(*m_registry, status);
    if (status.cancel)
        cancelRequested = true;
}

void NorvaFirmwareDevice::ReportProgress(int percent)
{
    // Integer arithmetic maps the step onto its share of the whole: with a range of 20 to 60, 50
    // percent gives 20 + 50 * 40 / 100 = 40.
    progress = progressFrom + percent * (progressTo - progressFrom) / 100;
    RaiseStatus(progress, false, false, true);
}

void NorvaFirmwareDevice::FinishUpgrade(bool failed)
{
    qDebug() << "Firmware: the" << familyName << (failed ? "upgrade failed" : "upgrade is done");
    // Other states are left alone, so a Declined record stays declined. The final status is raised
    // in every case, at 100 percent even after a failure, and without a step name.
    if (state == New || state == AwaitingReconnect || state == Reconnected)
        state = failed ? Failed : Done;
    progress = 100;
    RaiseStatus(100, true, failed, false);
}

// USB wins when both drivers are bound, since the upgrade then follows the product id. 0 means no
// driver.
int NorvaFirmwareDevice::InterfaceIdForDispatch() const
{
    if (usbDriver)
        return usbDriver->GetProductId();
    if (bleDriver)
        return bleDriver->GetDeviceTypeId();
    return 0;
}

// An index past the end of the list is simply not needed, unless the upgrade is forced, which
// makes any index true.
bool NorvaFirmwareDevice::Needs(int index) const
{
    return forced || (index < versions.size() && versions[index].IsNewerAvailable());
}

QString NorvaFirmwareDevice::FirmwarePath(const QString& fileName) const
{
    return FindFirmwareFile(Environment().firmwareDir + fileName);
}

// True also covers the cases with nothing to do: no driver, no versions, up to date, or declined.
// Consent is asked for only in state New; a record resumed after a restart passes straight to the
// actions.
bool NorvaFirmwareDevice::RunUpgrade()
{
    if ((!usbDriver && !bleDriver) || versions.isEmpty())
        return true;
    // A device in its boot loader needs the upgrade whatever its versions say. Otherwise one
    // component is enough, if it is newer in the catalog and its optional version does not already
    // satisfy it.
    bool needed = forced || bootMode;
    for (const FirmwareVersion& version : versions) {
        needed = needed || (version.IsNewerAvailable() && !version.IsOptionalSatisfied());
        // The programmable-logic images of the FlintLink and the function
        // generator have no writer: offered by the catalog, never written.
        if (version.fileName.endsWith(QLatin1String(".stp"), Qt::CaseInsensitive) && version.IsNewerAvailable())
            qDebug() << "Firmware: nothing writes" << version.fileName << "to the" << familyName;
    }
    const int id = InterfaceIdForDispatch();
    // Declined is remembered across calls, so the question is not repeated; only a forced upgrade
    // gets past it.
    if (!forced && (state == Declined || !needed))
        return true;
    // Product 2 on a 1.x version goes ahead without a question when its second component, if
    // listed, has nothing newer. Reading versions[0] is sound because an empty list has already
    // returned.
    const bool quiet = id == 2 && versions[0].current[0] == 1 && !forced &&
                       (versions.size() == 1 || !versions[1].IsNewerAvailable());

    if (state == New && !quiet) {
        // Only a device on a local cable is upgraded: one reached otherwise
        // is not offered at all, rather than offered and then refused.
        if (usbDriver && usbDriver->GetTransportKind() != UsbTransportLocal) {
            state = Declined;
            return true;
        }
        if (!m_registry)
            return true;
        NorvaFirmwareUpgradeRequestEventArgs request(bleDriver ? bleDriver->GetConnectName() : QString(), id,
                                                     forced || bootMode);
        request.versions = versions;
        qDebug() << "Firmware: asking whether to upgrade the" << familyName;
        m_registry->UpgradeRequested.Raise(*m_registry, request);
        qDebug() << "Firmware: the" << familyName << (request.accepted ? "upgrade was accepted" : "upgrade was declined");
        if (!request.accepted) {
            state = Declined;
            return true;
        }
        // Drops a cancel left from an earlier attempt before the first status goes out, since a
        // subscriber may cancel during that very raise.
        cancelRequested = false;
        RaiseStatus(0, false, false, false);
    } else {
        RaiseStatus(progress, false, false, false);
    }

    NorvaFirmwareActions actions(*this);
    return actions.Dispatch(id);
}

// The place for the id depends on the product. After writing, the id is read back, and uniqueId
// changes only if the device really holds it, so a failure leaves the record's old id in place.
bool NorvaFirmwareDevice::WriteUniqueId()
{
    if (!usbDriver)
        return false;
    const quint32 id = NextUniqueId(Environment().NowMs());
    uchar bytes[4];
    qToLittleEndian(id, bytes);
    TrellisDriver trellis(false);
    trellis.SetUsbDriver(usbDriver);
    const int product = usbDriver->GetProductId();
    bool written = false;
    bool adopted = false;
    DeviceInfo info;
    switch (product) {
    case 2:
    case 256:
        // The address is written only while the device reports mode 'F' or 'B'; ReadUniqueId
        // applies the same test before reading it.
        if (ReadDeviceInfo(trellis, &info) && (info.mode == 'F' || info.mode == 'B'))
            written = trellis.WriteMemory(0x40001F00, bytes, 4);
        else
            qDebug() << "Firmware: the" << familyName << "runs neither its firmware nor its boot loader";
        break;
    case 3: {
        uchar held[4] = {};
        int received = 0;
        if (trellis.ReadExtMemory(0xFFFC, held, 4, &received) && received == 4) {
            const quint32 value = qFromLittleEndian<quint32>(held);
            // All ones means the cell is still blank and may be written. Any other non-zero value
            // is an id the device already has, so it is adopted instead of overwritten; zero is
            // neither written nor adopted, and the method returns false.
            if (value == 0xFFFFFFFF) {
                written = trellis.WriteExtMemory(0xFFFC, bytes, 4);
            } else if (value != 0) {
                uniqueId = value;
                adopted = true;
            }
        }
        break;
    }
    case 5: written = trellis.WriteStagingMemory(0x3FFF0, bytes, 4); break;
    case 6: written = trellis.WriteMemory(0x20FF8000, bytes, 4); break;
    case 10:
    case 11: written = trellis.WriteMemory(0x7FD00000, bytes, 4); break;
    case 9:
        // Major version 1 keeps the id in plain memory, while version 2 shares the block write of
        // the products below. Any other major version writes nothing.
        if (ReadDeviceInfo(trellis, &info) && info.major == 1) {
            written = trellis.WriteMemory(0x7FD00000, bytes, 4);
            break;
        }
        if (info.major != 2)
            break;
        [[fallthrough]];
    case 13:
    case 15:
    case 32:
    case 33: {
        // The id fills the first four bytes of the block and the other twelve stay zero.
        uchar block[16] = {};
        qToLittleEndian(id, block);
        written = trellis.WriteIdBlock(0x41, 1, 16, block);
        break;
    }
    default:
        if ((product >= 1024 && product <= 1279) || product == 0xFFFF)
            written = trellis.WriteMemory(0x100001FC, bytes, 4);
        break;
    }
    trellis.SetUsbDriver(nullptr);
    if (adopted)
        return true;
    if (!written)
        return false;
    // The registry finds the device again after its restart by this id:
    // one it did not keep would leave the record waiting for nothing.
    if (ReadUniqueId(usbDriver, Environment().makerVendorId) != id) {
        qDebug() << "Firmware: the" << familyName << "did not keep its unique id";
        return false;
    }
    uniqueId = id;
    return true;
}

// Must follow the same product layout as WriteUniqueId, or its check after writing fails. The
// products written through an id block are read back from memory at 0x40008010.
quint32 NorvaFirmwareDevice::ReadUniqueId(UsbDriver* driver, int makerVendorId)
{
    if (!driver || driver->GetVendorId() != makerVendorId)
        return 0;
    TrellisDriver trellis(false);
    trellis.SetUsbDriver(driver);
    quint32 value = 0;
    bool read = false;
    DeviceInfo info;
    const int product = driver->GetProductId();
    switch (product) {
    case 2:
    case 256:
        if (ReadDeviceInfo(trellis, &info) && (info.mode == 'F' || info.mode == 'B'))
            read = ReadWord(trellis, 0x40001F00, &value);
        break;
    case 3: {
        uchar bytes[4] = {};
        int received = 0;
        read = trellis.ReadExtMemory(0xFFFC, bytes, 4, &received) && received == 4;
        value = qFromLittleEndian<quint32>(bytes);
        break;
    }
    case 5: {
        uchar bytes[4] = {};
        int received = 0;
        read = trellis.ReadStagingMemory(0x3FFF0, bytes, 4, &received) && received == 4;
        value = qFromLittleEndian<quint32>(bytes);
        break;
    }
    case 6: read = ReadWord(trellis, 0x20FF8000, &value); break;
    case 13:
    case 15:
    case 32:
    case 33: read = ReadWord(trellis, 0x40008010, &value); break;
    case 10:
    case 11: read = ReadWord(trellis, 0x7FD00000, &value); break;
    case 9:
        if (ReadDeviceInfo(trellis, &info)) {
            if (info.major == 1)
                read = ReadWord(trellis, 0x7FD00000, &value);
            else if (info.major == 2)
                read = ReadWord(trellis, 0x40008010, &value);
        }
        break;
    default:
        if ((product >= 1024 && product <= 1279) || product == 0xFFFF)
            read = ReadWord(trellis, 0x100001FC, &value);
        break;
    }
    trellis.SetUsbDriver(nullptr);
    // 0 stands for every failure, so a stored id of 0 cannot be told from an unreadable device.
    return read ? value : 0;
}
