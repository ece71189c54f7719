/*
 * Wraps one POSIX file descriptor as the zip layer's disk file. Open or Attach takes a descriptor,
 * Close gives it up, and the operations between get it through GetOsHandle, which raises EBADF on
 * a closed file, so they need no check of their own. Errors travel in errno until ThrowError reads
 * it, so no call that may change errno belongs between a failure and the throw.
 */
#include "Zip/CZipFile.h"

#include "Zip/CZipException.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CZipFile::CZipFile(const QString& path)
{
    Open(path, ModeCreate | ShareDenyWrite | ModeWrite, true);
}

CZipFile::~CZipFile()
{
    // A destructor cannot report a failed close; call Close where a late write error must be
    // noticed.
    if (m_descriptor != -1)
        ::close(m_descriptor);
}

bool CZipFile::Open(const QString& path, int openFlags, bool raise)
{
    if (!IsClosed())
        Close();
    int flags = O_CLOEXEC;
    switch (openFlags & 3) {
    case ModeWrite:
        flags |= O_WRONLY;
        break;
    case ModeReadWrite:
        flags |= O_RDWR;
        break;
    default:
        flags |= O_RDONLY;
        break;
    }
    if (openFlags & ModeCreate)
        flags |= O_CREAT;
    // Opening for writing empties an existing file unless ModeNoTruncate is given, in read-write
    // mode too.
    if ((flags & (O_WRONLY | O_RDWR)) && !(openFlags & ModeNoTruncate))
        flags |= O_TRUNC;
    // The sharing bits have no counterpart here: other processes may always
    // open the file.
    int descriptor;
    do {
        descriptor = ::open(QFile::encodeName(path).constData(), flags, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        if (raise)
            CZipException::Throw(errno, path);
        return false;
    }
    struct stat info;
    // The system opens a folder for reading without complaint, so it is turned away here. errno is
    // set after close, which may change it.
    if (::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(descriptor);
        errno = EISDIR;
        if (raise)
            CZipException::Throw(EISDIR, path);
        return false;
    }
    m_descriptor = descriptor;
    m_path = path;
    return true;
}

void CZipFile::Attach(int descriptor, const QString& path)
{
    if (!IsClosed())
        Close();
    m_descriptor = descriptor;
    m_path = path;
}

void CZipFile::Close()
{
    if (IsClosed())
        return;
    const int descriptor = m_descriptor;
    // Forgotten before closing, so that after a failure the destructor does not close the same
    // number again, which may by then belong to another file.
    m_descriptor = -1;
    const QString path = m_path;
    m_path.clear();
    if (::close(descriptor) != 0 && errno != EINTR)
        CZipException::Throw(errno, path);
}

void CZipFile::Flush()
{
    // fsync gives EINVAL or EROFS for things that cannot be synced, such as a pipe; that is not a
    // failure to store data.
    if (::fsync(GetOsHandle()) != 0 && errno != EINVAL && errno != EROFS)
        ThrowError();
}

quint64 CZipFile::GetPosition() const
{
    const off_t position = ::lseek(GetOsHandle(), 0, SEEK_CUR);
    if (position < 0)
        ThrowError();
    return quint64(position);
}

quint64 CZipFile::Seek(qint64 offset, int origin)
{
    // An origin other than Current or End counts from the start.
    const int whence = origin == Current ? SEEK_CUR : origin == End ? SEEK_END : SEEK_SET;
    const off_t position = ::lseek(GetOsHandle(), off_t(offset), whence);
    if (position < 0)
        ThrowError();
    return quint64(position);
}

quint64 CZipFile::GetLength() const
{
    struct stat info;
    if (::fstat(GetOsHandle(), &info) != 0)
        ThrowError();
    return quint64(info.st_size);
}

void CZipFile::SetLength(quint64 length)
{
    int result;
    do {
        result = ::ftruncate(GetOsHandle(), off_t(length));
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        ThrowError();
}

quint32 CZipFile::Read(void* buffer, quint32 count)
{
    const int descriptor = GetOsHandle();
    quint32 done = 0;
    while (done < count) {
        const ssize_t got = ::read(descriptor, static_cast<char*>(buffer) + done, count - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ThrowError();
        }
        // The end of the file is the one case where fewer bytes than asked for are returned; short
        // reads go round the loop again.
        if (got == 0)
            break;
        done += quint32(got);
    }
    return done;
}

void CZipFile::Write(const void* buffer, quint32 count)
{
    const int descriptor = GetOsHandle();
    quint32 done = 0;
    while (done < count) {
        const ssize_t put = ::write(descriptor, static_cast<const char*>(buffer) + done, count - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            ThrowError();
        }
        // Zero bytes written sets no errno and would loop for ever, so it is raised as a full
        // disk.
        if (put == 0) {
            errno = ENOSPC;
            ThrowError();
        }
        done += quint32(put);
    }
}

int CZipFile::GetOsHandle() const
{
    if (m_descriptor == -1) {
        errno = EBADF;
        ThrowError();
    }
    return m_descriptor;
}

void CZipFile::ThrowError() const
{
    CZipException::Throw(errno, m_path);
}
