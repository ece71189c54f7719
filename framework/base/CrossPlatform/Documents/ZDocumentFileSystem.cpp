#include "Documents/ZDocumentFileSystem.h"

#include "Zip/CZipException.h"
#include "Zip/CZipFile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

ZDocumentFileSystem& ZDocumentFileSystem::Instance()
{
    static ZDocumentFileSystem instance;
    return instance;
}

std::unique_ptr<CZipAbstractFile> ZDocumentFileSystem::CreateNewFile(const QString& path)
{
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (descriptor < 0)
        CZipException::Throw(errno, path);
    auto file = std::make_unique<CZipFile>();
    file->Attach(descriptor, path);
    return file;
}

int ZDocumentFileSystem::Replace(const QString& from, const QString& to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return errno;
    return 0;
}

int ZDocumentFileSystem::SyncFolder(const QString& folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    int result = 0;
    // Some file systems cannot sync a folder; their renames are as durable as they get.
    if (::fsync(descriptor) != 0 && errno != EINVAL && errno != EROFS)
        result = errno;
    ::close(descriptor);
    return result;
}

bool ZDocumentFileSystem::RemoveFile(const QString& path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}

bool ZDocumentFileSystem::GetPermissions(const QString& path, quint32& permissions)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    permissions = quint32(info.st_mode & 07777);
    return true;
}

int ZDocumentFileSystem::SetPermissions(const QString& path, quint32 permissions)
{
    // Opened without following a link, so only the file itself changes.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return errno;
    const int result = ::fchmod(descriptor, mode_t(permissions & 07777)) == 0 ? 0 : errno;
    ::close(descriptor);
    return result;
}

bool ZDocumentFileSystem::IsReadOnly(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return (info.st_mode & 0222) == 0 || ::access(name.constData(), W_OK) != 0;
}

quint64 ZDocumentFileSystem::GetFreeSpace(const QString& folder)
{
    struct statvfs info;
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return 0;
    return quint64(info.f_bavail) * quint64(info.f_frsize);
}
