/*
 * Lists, copies and deletes experiment files on a logger through the driver that the Trellis base
 * class holds. Each operation asks for the driver anew and returns false when there is none.
 * Logger files are reached by handles, where 0 means that the open failed, and DeviceFile closes
 * those that must last through a longer operation. Logger paths use backslashes and carry no
 * extension, while local paths use forward slashes and end in the extension, so names are
 * converted whenever a file crosses over.
 */
#include "Interfaces/PelicaInterface.h"

#include "Hardware/NorvaInterfaceFactory.h"
#include "HardwareInterfaces/InterfaceType.h"
#include "Transports/TrellisDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <vector>

namespace {

constexpr int kNameOffset = 28;
const QLatin1String kExtension(".pelica");

// The name goes in unchanged: volume "__ram" and name "run1" give \\__ram\experiments\run1.
QString DevicePathOf(const QString& volume, const QString& name)
{
    return PelicaInterface::ExperimentFolder(volume) + QLatin1Char('\\') + name;
}

// Closes a logger file on every path out.
class DeviceFile
{
public:
    // Takes over a handle that is already open. A handle of 0 is allowed and closes nothing, so
    // the result of an open can be passed in before it is checked. The driver must outlive this
    // object.
    DeviceFile(TrellisDriver* driver, quint16 handle) : m_driver(driver), m_handle(handle) {}
    ~DeviceFile()
    {
        if (m_handle != 0)
            m_driver->CloseDeviceFile(m_handle);
    }
    // A copy would close the same handle a second time.
    DeviceFile(const DeviceFile&) = delete;
    DeviceFile& operator=(const DeviceFile&) = delete;
    quint16 Handle() const { return m_handle; }

private:
    TrellisDriver* m_driver;
    quint16 m_handle;
};

} // namespace

PelicaInterface::PelicaInterface(DatasheetManager* datasheets, INorvaInterfaceHost* host)
    : TrellisInterface(ZData::Pelica, datasheets, host)
{
}

void PelicaInterface::RegisterCreator(DatasheetManager* datasheets)
{
    NorvaInterfaceFactory::Register(
        ZData::Pelica, [datasheets](int, int, INorvaInterfaceHost* host) -> std::unique_ptr<INorvaInterface> {
            return std::make_unique<PelicaInterface>(datasheets, host);
        });
}

// The bound at + 1 keeps a two-byte read inside the record even if no 0 unit ends the name. For
// "Hi" the units at 28 and 30 are taken and the 0 at 32 stops the loop. The caller must supply a
// full record.
QString PelicaInterface::NameOfRecord(const uchar* record)
{
    QString name;
    for (int at = kNameOffset; at + 1 < TrellisDriver::kDeviceFileRecordSize; at += 2) {
        const quint16 unit = qFromLittleEndian<quint16>(record + at);
        if (unit == 0)
            break;
        name.append(QChar(unit));
    }
    return name;
}

QString PelicaInterface::ExperimentFolder(const QString& volume)
{
    return QStringLiteral("\\\\") + volume + QStringLiteral("\\experiments");
}

// Each unsuitable unit becomes one underscore, so "a/b:c" turns into "a_b_c", and a character
// stored as a surrogate pair turns into two underscores.
QString PelicaInterface::SafeLocalName(const QString& name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        const ushort unit = c.unicode();
        const bool unsafe = unit < 0x20 || unit == 0x7F || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
                            c == QLatin1Char(':') || c.isSurrogate();
        safe.append(unsafe ? QLatin1Char('_') : c);
    }
    // "." and ".." (and any name of dots only) would name a folder.
    bool dotsOnly = true;
    // An empty name leaves dotsOnly true as well, so it comes out as "_", and ".." comes out as
    // "_..".
    for (const QChar c : safe)
        dotsOnly = dotsOnly && c == QLatin1Char('.');
    if (dotsOnly)
        safe.prepend(QLatin1Char('_'));
    return safe;
}

// Only the folder has its backslashes turned into separators; in the name they become underscores.
// Folder "C:\data" and name "run:1" give "C:/data/run_1.pelica".
QString PelicaInterface::GetLocalFileName(const QString& folder, const QString& name)
{
    QString path = folder;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path + QLatin1Char('/') + SafeLocalName(name) + kExtension;
}

// "Run.PELICA" loses its last seven characters and names "Run" on the logger. UploadPelicaFile
// takes the empty result as a refusal.
QString PelicaInterface::GetDevicePath(const QString& volume, const QString& fileName)
{
    if (!fileName.endsWith(kExtension, Qt::CaseInsensitive))
        return QString();
    return DevicePathOf(volume, fileName.left(fileName.size() - kExtension.size()));
}

// True means that the folder could be opened, even if it holds no entries. A null list reads the
// entries and drops their names.
bool PelicaInterface::ReadEntries(const QString& folder, QStringList* names)
{
    TrellisDriver* driver = GetTrellisDriver();
    if (!driver)
        return false;
    DeviceFile directory(driver, driver->OpenDeviceFile(folder, 0, 0, 0));
    if (directory.Handle() == 0)
        return false;
    for (int i = 0; i < kMaxListedFiles; ++i) {
        const quint16 entry = driver->GetNextDirectoryEntry(directory.Handle());
        QString name;
        // A handle of 0 ends the listing, and so does an entry whose information cannot be read;
        // the names gathered before it are kept.
        if (entry == 0 || !driver->ReadDeviceFileInfo(entry, nullptr, nullptr, nullptr, nullptr, &name))
            break;
        if (names)
            names->append(name);
    }
    return true;
}

bool PelicaInterface::ListExperiments(const QString& volume, QStringList& names)
{
    return ReadEntries(ExperimentFolder(volume), &names);
}

// The results are ignored on purpose, so a folder that cannot be opened does not keep the next
// from being read.
void PelicaInterface::WalkFolders()
{
    ReadEntries(QStringLiteral("\\\\"), nullptr);
    ReadEntries(ExperimentFolder(QStringLiteral("__ram")), nullptr);
    ReadEntries(ExperimentFolder(QStringLiteral("__flash")), nullptr);
}

bool PelicaInterface::DownloadPelicaFile(const QString& volume, const QString& name,
                                         const QString& localFolder, bool addName)
{
    TrellisDriver* driver = GetTrellisDriver();
    if (!driver)
        return false;
    DeviceFile file(driver, driver->OpenDeviceFile(DevicePathOf(volume, name), 0, 0, 0));
    if (file.Handle() == 0)
        return false;
    quint32 fileSize = 0;
    if (!driver->ReadDeviceFileInfo(file.Handle(), &fileSize, nullptr, nullptr, nullptr, nullptr))
        return false;
    // Widened to a signed type, so that the range test and the countdown in the copy loop work
    // without unsigned wraparound.
    const qint64 size = fileSize;
    if (size < 1 || size > kMaxFileSize)
        return false;

    // Without addName this is already the full path of the target file, not a folder.
    QString localPath = localFolder;
    localPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (addName)
        localPath = GetLocalFileName(localFolder, name);
    // The copy goes to a temporary file beside its target and takes the
    // target's name only when it is whole; a failed copy leaves no file and
    // keeps an older one.
    QSaveFile local(localPath);
    if (!local.open(QIODevice::WriteOnly))
        return false;
    char piece[kCopyPiece];
    // A file of 2500 bytes is fetched in pieces of 1024, 1024 and 452.
    for (qint64 remaining = size; remaining > 0;) {
        const int length = int(std::min<qint64>(kCopyPiece, remaining));
        int received = 0;
        // Each piece must arrive in full; a short read fails the copy, since the target would
        // otherwise lack bytes.
        if (!driver->ReadDeviceFile(file.Handle(), piece, length, &received) || received != length) {
            local.cancelWriting();
            return false;
        }
        if (local.write(piece, length) != length) {
            local.cancelWriting();
            return false;
        }
        remaining -= length;
    }
    // Only here does the target get its new contents, so the result of the commit is the result of
    // the download.
    return local.commit();
}

bool PelicaInterface::UploadPelicaFile(const QString& volume, const QString& fileName,
                                       const QString& localFolder)
{
    TrellisDriver* driver = GetTrellisDriver();
    const QString devicePath = GetDevicePath(volume, fileName);
    if (!driver || devicePath.isEmpty())
        return false;
    QString localPath = localFolder + QLatin1Char('\\') + fileName;
    localPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The new copy must be at hand before the logger's one goes.
    QFile local(localPath);
    if (!local.open(QIODevice::ReadOnly) || local.size() <= 0 || local.size() > kMaxFileSize)
        return false;
    const QByteArray contents = local.readAll();
    // readAll has no way of its own to report an error, so a read that broke off shows only in the
    // size.
    if (contents.size() != local.size())
        return false;

    // This open merely finds out whether there is a copy to replace; its handle is closed before
    // the file is deleted.
    const quint16 existing = driver->OpenDeviceFile(devicePath, 0, 0, 0);
    if (existing != 0) {
        driver->CloseDeviceFile(existing);
        if (!driver->DeleteDeviceFile(devicePath))
            return false;
    }
    // The last argument is 1 here and 0 in the other opens, because at this point the file does
    // not exist and has to be made.
    DeviceFile created(driver, driver->OpenDeviceFile(devicePath, 0, 0, 1));
    if (created.Handle() == 0)
        return false;
    // Line by line, as the logger takes them: at most 1023 bytes a write.
    bool written = true;
    for (int at = 0; at < contents.size() && written;) {
        int end = contents.indexOf('\n', at);
        // The line break belongs to its line, and a last line without one runs to the end of the
        // contents.
        end = end < 0 ? contents.size() : end + 1;
        // A line of 2000 bytes goes out as 1023 and then 977, since the next pass starts in the
        // middle of it and finds the same line break.
        const int length = std::min(end - at, kUploadLine);
        written = driver->WriteDeviceFile(created.Handle(), contents.constData() + at, length);
        at += length;
    }
    return written;
}

// Takes the logger's name without the extension, unlike UploadPelicaFile, which takes the local
// file name.
bool PelicaInterface::DeletePelicaFile(const QString& volume, const QString& name)
{
    TrellisDriver* driver = GetTrellisDriver();
    return driver && driver->DeleteDeviceFile(DevicePathOf(volume, name));
}

// Expects a full logger path such as GetDevicePath returns, and treats its empty result as no
// file. False can also mean that there is no driver.
bool PelicaInterface::DeviceFileExists(const QString& path)
{
    TrellisDriver* driver = GetTrellisDriver();
    if (!driver || path.isEmpty())
        return false;
    const quint16 handle = driver->OpenDeviceFile(path, 0, 0, 0);
    if (handle == 0)
        return false;
    driver->CloseDeviceFile(handle);
    return true;
}
