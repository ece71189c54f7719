#include "Documents/ZDocumentFileSystem.h"

#include "Zip/CZipException.h"
#include "Zip/CZipFile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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
