/*
 * Maps a file into memory and opens its descriptor on demand. m_open tells whether the object
 * counts as open, while m_fd may be -1 meanwhile: Map drops the descriptor, and GetSize, Resize
 * and WriteAt get it back through Descriptor. Failures of the file and mapping calls pass through
 * Fail, which keeps the error code for GetError; the two advice calls leave that code alone. The
 * mapping has a life of its own: Close does not touch it, and it lasts until Unmap or the
 * destructor.
 */
#include "Platform/ZMappedFile.h"

#include <QDebug>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Many stores may be open at once: take the hard limit of descriptors as the soft
// one, once per process.
void RaiseOpenFileLimit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_NOFILE, &limit);
        }
    });
}

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Cleared once the kernel has refused the advice as unknown, so that older
// kernels are asked only once.
std::atomic<bool> g_populateSupported{true};

} // namespace

// The address must lie on a page boundary. madvise answers EINVAL for an unaligned one as well,
// which would switch the advice off for the whole process; Populate gets an aligned start from
// PageRange.
bool ZMappedFile::PopulateForWriting(uchar* address, qint64 bytes)
{
    // Relaxed order is enough, as the flag guards no other data: a thread that sees the change
    // late just makes one more refused call.
    if (!g_populateSupported.load(std::memory_order_relaxed) || address == nullptr || bytes <= 0)
        return false;
    if (madvise(address, static_cast<size_t>(bytes), MADV_POPULATE_WRITE) == 0)
        return true;
    // EINVAL: a kernel that does not know the advice. Anything else (memory
    // short for the moment) leaves the pages to be faulted in one by one.
    if (errno == EINVAL)
        g_populateSupported.store(false, std::memory_order_relaxed);
    return false;
}

bool ZMappedFile::IsPopulateSupported()
{
    return g_populateSupported.load(std::memory_order_relaxed);
}

ZMappedFile::~ZMappedFile()
{
    Unmap();
    ReleaseDescriptor();
}

// The result is false in every case, so a caller can record the error and return in one statement.
bool ZMappedFile::Fail(int error)
{
    m_error = error;
    if (error == EMFILE || error == ENFILE)
        qWarning() << "The limit of open files is reached; cannot open" << m_path;
    return false;
}

QString ZMappedFile::GetErrorString() const
{
    return m_error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(m_error));
}

bool ZMappedFile::Open(const QString& path, bool createIfMissing)
{
    Close();
    m_path = path;
    RaiseOpenFileLimit();
    const QByteArray native = QFile::encodeName(path);
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (createIfMissing ? O_CREAT : 0);
    const int fd = ::open(native.constData(), flags, 0644);
    if (fd < 0)
        return Fail(errno);
    struct stat info
    {
    };
    // The code is copied out of errno because the close below may overwrite it. Testing the open
    // descriptor instead of the path ensures that the file examined is the one kept.
    int error = 0;
    if (fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = EINVAL;
    if (error != 0) {
        ::close(fd);
        return Fail(error);
    }
    m_fd = fd;
    m_open = true;
    m_error = 0;
    return true;
}

bool ZMappedFile::Descriptor()
{
    if (!m_open)
        return Fail(EBADF);
    if (m_fd >= 0)
        return true;
    // Opened without O_CREAT, unlike in Open: a file deleted in the meantime gives an error
    // instead of coming back empty.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return Fail(errno);
    m_fd = fd;
    return true;
}

void ZMappedFile::ReleaseDescriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void ZMappedFile::Close()
{
    ReleaseDescriptor();
    m_open = false;
}

qint64 ZMappedFile::GetSize()
{
    if (!Descriptor())
        return -1;
    struct stat info
    {
    };
    if (fstat(m_fd, &info) != 0) {
        Fail(errno);
        return -1;
    }
    return info.st_size;
}

bool ZMappedFile::Resize(qint64 bytes)
{
    if (bytes < 0)
        return Fail(EINVAL);
    // Besides the size, this call leaves m_fd open on success, which the allocation and truncation
    // below rely on.
    const qint64 current = GetSize();
    if (current < 0)
        return false;
    // The allocation starts at 0, not at the current size, so holes in the existing part get their
    // blocks too. If growing from 4096 to 12288 bytes fails, the file is cut back to 4096.
    if (bytes > current) {
        // posix_fallocate reports its error as the result, not through errno.
        const int error = posix_fallocate(m_fd, 0, bytes);
        if (error != 0) {
            // Give back whatever part of the growth was allocated.
            if (ftruncate(m_fd, current) != 0)
                qWarning() << "Could not restore the size of" << m_path;
            return Fail(error);
        }
    } else if (bytes < current && ftruncate(m_fd, bytes) != 0) {
        return Fail(errno);
    }
    m_error = 0;
    return true;
}

uchar* ZMappedFile::Map(qint64 bytes)
{
    if (m_map != nullptr || bytes <= 0) {
        Fail(EINVAL);
        return nullptr;
    }
    if (!Descriptor())
        return nullptr;
    // MAP_SHARED carries stores through to the file and lets the mapping see what WriteAt writes;
    // a private mapping would keep its changes to itself.
    void* address = mmap(nullptr, static_cast<size_t>(bytes), PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (address == MAP_FAILED) {
        Fail(errno);
        return nullptr;
    }
    m_map = static_cast<uchar*>(address);
    m_mapBytes = bytes;
    m_error = 0;
    // The mapping keeps the file's contents reachable; the descriptor is not needed.
    ReleaseDescriptor();
    return m_map;
}

// With 4096-byte pages and a mapping of 10000 bytes, offset 5000 and length 9000 give start 4096
// and end 10000. The length is cut to what remains after offset before the two are added, so a
// huge length cannot overflow the sum.
bool ZMappedFile::PageRange(qint64 offset, qint64 bytes, qint64* start, qint64* end) const
{
    if (m_map == nullptr || offset < 0 || bytes <= 0 || offset >= m_mapBytes)
        return false;
    // From the page holding offset (the advice takes whole pages) to the
    // end of the range, inside the mapping.
    static const qint64 page = qint64(sysconf(_SC_PAGESIZE));
    *end = std::min(m_mapBytes, offset + std::min(bytes, m_mapBytes - offset));
    *start = page > 0 ? offset - offset % page : offset;
    return true;
}

bool ZMappedFile::Populate(qint64 offset, qint64 bytes)
{
    qint64 start = 0;
    qint64 end = 0;
    return PageRange(offset, bytes, &start, &end) && PopulateForWriting(m_map + start, end - start);
}

bool ZMappedFile::AdviseWillRead(qint64 offset, qint64 bytes)
{
    qint64 start = 0;
    qint64 end = 0;
    return PageRange(offset, bytes, &start, &end) &&
           madvise(m_map + start, static_cast<size_t>(end - start), MADV_WILLNEED) == 0;
}

bool ZMappedFile::WriteAt(qint64 offset, const void* data, qint64 bytes)
{
    if (offset < 0 || bytes < 0 || (bytes > 0 && data == nullptr))
        return Fail(EINVAL);
    if (bytes == 0)
        return true;
    // Remembers whether the descriptor was open before the call. One opened here for a mapped file
    // is closed again at the end; without a mapping it stays open for the calls that follow.
    const bool held = m_fd >= 0;
    if (!Descriptor())
        return false;
    const char* from = static_cast<const char*>(data);
    int error = 0;
    while (bytes > 0) {
        // pwrite may take fewer bytes than offered. If 4096 of 10000 are written, the next round
        // offers the remaining 5904 at offset + 4096.
        const ssize_t written = ::pwrite(m_fd, from, static_cast<size_t>(bytes), offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        // A write that makes no progress sets no error code, so EIO stands in for it; looping on
        // could go on forever.
        if (written == 0) {
            error = EIO;
            break;
        }
        from += written;
        offset += written;
        bytes -= written;
    }
    if (!held && m_map != nullptr)
        ReleaseDescriptor();
    if (error != 0)
        return Fail(error);
    m_error = 0;
    return true;
}

bool ZMappedFile::Unmap()
{
    if (m_map == nullptr)
        return true;
    // On failure m_map and m_mapBytes keep their values, so IsMapped stays true and Unmap can be
    // tried again.
    if (munmap(m_map, static_cast<size_t>(m_mapBytes)) != 0)
        return Fail(errno);
    m_map = nullptr;
    m_mapBytes = 0;
    return true;
}

std::unique_ptr<IMappedFile> ZMappedFileFactory::CreateFile()
{
    return std::make_unique<ZMappedFile>();
}

bool ZMappedFileFactory::RemoveFile(const QString& path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}
