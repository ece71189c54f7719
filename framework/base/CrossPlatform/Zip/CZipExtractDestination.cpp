/*
 * Walks from the extraction folder down to the place of one entry and works on the file or folder
 * there. Open comes first: it keeps a descriptor for the root and for each folder passed in
 * m_folders, and the last component in m_leaf. The later calls name the leaf relative to the last
 * descriptor, so replacing a folder on the way with a link does not redirect them; moving to the
 * trash is the exception and uses the full path.
 */
#include "Zip/CZipExtractDestination.h"

#include "Zip/CZipException.h"
#include "Zip/CZipString.h"
#include "Zip/ZipOs.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Empty parts are dropped, so doubled or trailing separators add no component and a folder entry's
// leaf is its own name.
QStringList Components(const QString& path)
{
    QString normalized = path;
    CZipString::NormalizeSeparators(normalized);
    return normalized.split(CZipString::Separator, Qt::SkipEmptyParts);
}

} // namespace

CZipExtractDestination::~CZipExtractDestination()
{
    Close();
}

void CZipExtractDestination::Close()
{
    for (int descriptor : m_folders)
        ::close(descriptor);
    m_folders.clear();
}

bool CZipExtractDestination::IsSafeRelativePath(const QString& path)
{
    if (path.isEmpty() || CZipString::IsSeparator(path.front()))
        return false;
    // A letter and a colon at the start count as a drive: "C:x" is refused, "1:x" and "ab:c" pass.
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).unicode() < 0x80 &&
        path.at(0).isLetter())
        return false;
    for (QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    for (const QString& component : Components(path)) {
        if (component == QLatin1String(".") || component == QLatin1String(".."))
            return false;
    }
    return true;
}

void CZipExtractDestination::Fail(int code) const
{
    CZipException::Throw(code, m_path);
}

void CZipExtractDestination::Open(const QString& folder, const QString& relative)
{
    Close();
    const QString root = folder.isEmpty() ? QStringLiteral(".") : folder;
    // Until the relative path is accepted, an error names the extraction folder alone.
    m_path = root;
    if (!IsSafeRelativePath(relative))
        Fail(CZipException::BadZipFile);
    const QStringList components = Components(relative);
    QString rootPath = root;
    CZipString::AppendSeparator(rootPath);
    m_path = rootPath + components.join(CZipString::Separator);
    // There is at least one component here, since an empty path and a leading separator were
    // refused above.
    m_leaf = components.last();

    // The extraction folder is the caller's: it may itself be reached
    // through a link.
    if (ZipOs::PathExists(root) != -1 && !ZipOs::ForceFolder(root))
        Fail(errno ? errno : ENOTDIR);
    const int rootDescriptor =
        ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootDescriptor < 0)
        Fail(errno);
    m_folders.push_back(rootDescriptor);
    // For "a/b/c.txt" this makes and opens a, then b inside it; c.txt is left to the calls that
    // follow.
    for (int i = 0; i + 1 < components.size(); ++i) {
        const QByteArray name = QFile::encodeName(components.at(i));
        const int parent = m_folders.back();
        // EEXIST also comes back for a file or a link of that name, so the type is checked next.
        if (::mkdirat(parent, name.constData(), 0777) != 0 && errno != EEXIST)
            Fail(errno);
        struct stat info;
        if (::fstatat(parent, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            Fail(errno);
        if (!S_ISDIR(info.st_mode))
            Fail(CZipException::BadZipFile); // a link or a file where a folder belongs
        // O_NOFOLLOW covers a link put in place after the check above; it shows as ELOOP or
        // ENOTDIR and is reported like the link found there.
        const int descriptor =
            ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0)
            Fail(errno == ELOOP || errno == ENOTDIR ? int(CZipException::BadZipFile) : errno);
        m_folders.push_back(descriptor);
    }
}

void CZipExtractDestination::MakeFolder()
{
    const QByteArray name = QFile::encodeName(m_leaf);
    if (::mkdirat(m_folders.back(), name.constData(), 0777) != 0 && errno != EEXIST)
        Fail(errno);
    struct stat info;
    if (::fstatat(m_folders.back(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        Fail(errno);
    // mkdirat accepted an existing name without telling what it is; a file or a link ends here.
    if (!S_ISDIR(info.st_mode))
        Fail(CZipException::BadZipFile);
}

int CZipExtractDestination::Exists() const
{
    struct stat info;
    // Any failure counts as nothing there, not just a missing name. CreateFile still refuses to
    // open over an existing one.
    if (::fstatat(m_folders.back(), QFile::encodeName(m_leaf).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    return S_ISDIR(info.st_mode) ? -1 : 1;
}

bool CZipExtractDestination::GetModificationTime(qint64& time) const
{
    struct stat info;
    if (::fstatat(m_folders.back(), QFile::encodeName(m_leaf).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    time = qint64(info.st_mtim.tv_sec);
    // A time at or before the start of 1970 returns false, although the output has been set.
    return time > 0;
}

bool CZipExtractDestination::IsReadOnly() const
{
    struct stat info;
    return ::fstatat(m_folders.back(), QFile::encodeName(m_leaf).constData(), &info, AT_SYMLINK_NOFOLLOW) ==
               0 &&
           !S_ISLNK(info.st_mode) && !(info.st_mode & S_IWUSR);
}

void CZipExtractDestination::Remove(int flags)
{
    const QByteArray name = QFile::encodeName(m_leaf);
    if (Exists() == -1)
        Fail(CZipException::NotRemoved);
    if (IsReadOnly() && !(flags & ZipOs::RemoveReadOnly)) {
        // No system call failed here, so errno is set by hand for the exception to capture.
        errno = EACCES;
        Fail(CZipException::NotRemoved);
    }
    if (flags & ZipOs::RemoveToTrash) {
        // The trash needs a path; the folders on the way were checked.
        QFile file(m_path);
        if (!file.moveToTrash())
            Fail(CZipException::NotRemoved);
        return;
    }
    if (::unlinkat(m_folders.back(), name.constData(), 0) != 0)
        Fail(CZipException::NotRemoved);
}

int CZipExtractDestination::CreateFile()
{
    // O_EXCL makes an existing file or link fail with EEXIST, so whatever stands there has to be
    // removed first.
    const int descriptor = ::openat(m_folders.back(), QFile::encodeName(m_leaf).constData(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0)
        Fail(errno);
    return descriptor;
}

void CZipExtractDestination::Discard()
{
    // Does nothing before Open. Without AT_REMOVEDIR, unlinkat leaves a folder in place.
    if (!m_folders.empty())
        ::unlinkat(m_folders.back(), QFile::encodeName(m_leaf).constData(), 0);
}

quint64 CZipExtractDestination::GetFreeSpace() const
{
    struct statvfs info;
    if (m_folders.empty() || ::fstatvfs(m_folders.back(), &info) != 0)
        return 0;
    // What this user may still write.
    return quint64(info.f_bavail) * quint64(info.f_frsize);
}
