/*
 * Maps the host-system code of a zip entry to the code pages of its text and translates file
 * attributes between that system's form and the host's. External attributes are treated as two
 * halves: a Unix mode in the upper 16 bits and host-style flags in the lower 16. Reading picks the
 * half that suits the system, while writing fills the upper half for each system it accepts.
 * Nothing here keeps state, so calls may come in any order.
 */
#include "Zip/CZipCompatibility.h"

#include "Zip/ZipDefinitions.h"

namespace {
// The file type field of a mode, and the type of a folder in it.
constexpr quint32 kUnixTypeMask = 0xF000;
constexpr quint32 kUnixFolder = 0x4000;
constexpr quint32 kUnixRegular = 0x8000;
// Permission bits in hex; HostToUnixMode writes the same bits in octal, so 0x80 here is 0200
// there.
constexpr quint32 kUnixOwnerWrite = 0x80;
constexpr quint32 kUnixOwnerExecute = 0x40;
constexpr quint32 kUnixGroupRead = 0x20;
constexpr quint32 kUnixOtherRead = 0x04;
constexpr quint32 kReadOnlyAndFolder = ZipAttribute::ReadOnly | ZipAttribute::Directory;
} // namespace

bool CZipCompatibility::IsKnownSystem(int system)
{
    switch (system) {
    case ZipSystem::Dos:
    case ZipSystem::Unix:
    case ZipSystem::OS2:
    case ZipSystem::Macintosh:
    case ZipSystem::Ntfs:
    case ZipSystem::Vfat:
    case ZipSystem::OsX:
        return true;
    default:
        return false;
    }
}

bool CZipCompatibility::CanConvertAttributes(int system)
{
    return IsKnownSystem(system) || system > ZipSystem::OsX;
}

int CZipCompatibility::GetNameCodePage(int system)
{
    switch (system) {
    // Names of these two systems use the OEM page, although their comments and passwords use the
    // ANSI page.
    case ZipSystem::Dos:
    case ZipSystem::Ntfs:
        return ZipCodePage::Oem;
    case ZipSystem::Unix:
    case ZipSystem::Macintosh:
    case ZipSystem::OsX:
        return ZipCodePage::Utf8;
    default:
        return ZipCodePage::Ansi;
    }
}

int CZipCompatibility::GetCommentCodePage(int system)
{
    return GetPasswordCodePage(system);
}

int CZipCompatibility::GetPasswordCodePage(int system)
{
    switch (system) {
    case ZipSystem::Unix:
    case ZipSystem::Macintosh:
    case ZipSystem::OsX:
        return ZipCodePage::Utf8;
    default:
        return ZipCodePage::Ansi;
    }
}

quint32 CZipCompatibility::UnixModeToHost(quint32 mode)
{
    quint32 host;
    // A type, not a flag: sockets and block devices carry the folder's bit too.
    if ((mode & kUnixTypeMask) == kUnixFolder)
        host = ZipAttribute::Directory;
    else
        host = (mode & kUnixOwnerExecute) ? 0 : ZipAttribute::Archive;
    // Missing permissions become flags: mode 0x8100 (regular, 0400) gives Archive, ReadOnly and
    // Hidden, while 0x81A4 (regular, 0644) gives Archive alone.
    if (!(mode & kUnixOwnerWrite))
        host |= ZipAttribute::ReadOnly;
    if (!(mode & (kUnixGroupRead | kUnixOtherRead)))
        host |= ZipAttribute::Hidden;
    return host;
}

quint32 CZipCompatibility::HostToUnixMode(quint32 hostAttributes)
{
    const bool readOnly = hostAttributes & ZipAttribute::ReadOnly;
    const bool hidden = hostAttributes & ZipAttribute::Hidden;
    // Hidden drops the group and other read bits, which is what UnixModeToHost tests to restore
    // it.
    quint32 mode = readOnly ? (hidden ? 0400 : 0444) : (hidden ? 0600 : 0644);
    if (hostAttributes & ZipAttribute::Directory)
        mode |= 0111 | kUnixFolder;
    else
        mode |= kUnixRegular;
    return mode;
}

quint32 CZipCompatibility::ToHostAttributes(quint32 externalAttributes, int system, bool nameIsFolder)
{
    switch (system) {
    case ZipSystem::Dos:
    case ZipSystem::OS2:
    case ZipSystem::Ntfs:
    case ZipSystem::Vfat:
        return externalAttributes & 0xFFFF;
    case ZipSystem::Unix:
        return UnixModeToHost(externalAttributes >> 16);
    case ZipSystem::Macintosh:
    case ZipSystem::OsX:
        return externalAttributes & kReadOnlyAndFolder;
    // Codes above 20 land here too, so attributes written for them by FromHostAttributes are not
    // read back; only the name decides.
    default:
        return nameIsFolder ? ZipAttribute::Directory : ZipAttribute::Archive;
    }
}

bool CZipCompatibility::FromHostAttributes(quint32 hostAttributes, int system, quint32& externalAttributes)
{
    // On false the output argument is left untouched.
    if (!CanConvertAttributes(system))
        return false;
    const quint32 unixMode = HostToUnixMode(hostAttributes);
    if (system == ZipSystem::Unix) {
        // A plain writable file gives mode 0x81A4 and so 0x81A40000; of the host flags only the
        // folder bit is repeated below.
        externalAttributes = (unixMode << 16) | (hostAttributes & ZipAttribute::Directory);
        return true;
    }
    quint32 low = hostAttributes & 0xFFFF;
    if (system == ZipSystem::Macintosh || system == ZipSystem::OsX)
        low &= kReadOnlyAndFolder;
    externalAttributes = (unixMode << 16) | low;
    return true;
}
