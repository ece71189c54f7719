/*
 * Carries out the disk operations a document save needs with plain POSIX calls, each path first
 * put into the file system's own encoding. The object holds no state, so what links the calls is
 * the file they work on: created under a temporary name, given its permissions, renamed over the
 * target. Creating a file throws on failure; the other operations report it through an errno
 * value, a bool or -1.
 */
#include "Documents/ZDocumentFileSystem.h"

#include "Zip/CZipException.h"
#include "Zip/CZipFile.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ZDocumentFileSystem& ZDocumentFileSystem::Instance()
{
    static ZDocumentFileSystem instance;
    return instance;
}

std::unique_ptr<CZipAbstractFile> ZDocumentFileSystem::CreateNewFile(const QString& path)
{
    // O_EXCL fails with EEXIST when the name is taken, even by a link, so an existing file is
    // never overwritten here. Mode 0600 keeps other users out until SetPermissions widens it.
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        CZipException::Throw(errno, path);
    auto file = std::make_unique<CZipFile>();
    file->Attach(descriptor, path);
    return file;
}

int ZDocumentFileSystem::Replace(const QString& from, const QString& to)
{
    // The rename swaps the target in one step, but only within one file system; across two it
    // fails with EXDEV.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return errno;
    return 0;
}

int ZDocumentFileSystem::SyncFolder(const QString& folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    // Holds the sync's error, since the close that follows may change errno.
    int result = 0;
    // Some file systems cannot sync a folder; their renames are as durable as they get.
    if (::fsync(descriptor) != 0 && errno != EINVAL && errno != EROFS)
        result = errno;
    ::close(descriptor);
    return result;
}

bool ZDocumentFileSystem::RemoveFile(const QString& path)
{
    // A file that is already gone counts as removed.
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}

int ZDocumentFileSystem::DefaultPermissions()
{
    // The umask is read, never set: setting it to learn it would race with
    // every other thread that creates a file.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QRegularExpression line(QStringLiteral("^Umask:\\s*([0-7]+)"),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
        bool ok = false;
        // The mask is octal: "0022" leaves 0666 & ~022 = 0644.
        const int mask = match.hasMatch() ? match.captured(1).toInt(&ok, 8) : 0;
        if (ok)
            return 0666 & ~mask;
    }
    return 0644;
}

int ZDocumentFileSystem::GetPermissions(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // Drops the file type bits and keeps the setuid, setgid and sticky bits with the nine access
    // bits.
    return int(info.st_mode & 07777);
}

int ZDocumentFileSystem::SetPermissions(const QString& path, int permissions)
{
    if (::chmod(QFile::encodeName(path).constData(), mode_t(permissions & 07777)) != 0)
        return errno;
    return 0;
}

bool ZDocumentFileSystem::IsReadOnly(const QString& path)
{
    const int permissions = GetPermissions(path);
    // A file whose status cannot be read, such as one that does not exist yet, does not count as
    // read-only.
    if (permissions < 0)
        return false;
    // The write bits are looked at first because access() grants root writing even to a 0444 file.
    return (permissions & 0222) == 0 || ::access(QFile::encodeName(path).constData(), W_OK) != 0;
}
