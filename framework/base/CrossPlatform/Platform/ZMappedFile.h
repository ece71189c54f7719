#pragma once

#include "Platform/IMappedFile.h"

// A memory-mapped file on Linux (open, posix_fallocate, mmap). The descriptor is
// only held while the file is being sized or mapped, so thousands of mapped stores
// do not use thousands of descriptors. Populate faults a range in writable
// (MADV_POPULATE_WRITE) where the kernel knows the advice; elsewhere the pages
// are faulted in as they are first written, with no other difference.
class ZMappedFile : public IMappedFile
{
public:
    ZMappedFile() = default;
    ~ZMappedFile() override;
    ZMappedFile(const ZMappedFile&) = delete;
    ZMappedFile& operator=(const ZMappedFile&) = delete;

    bool Open(const QString& path, bool createIfMissing) override;
    bool IsOpen() const override { return m_open; }
    void Close() override;
    QString GetPath() const override { return m_path; }
    qint64 GetSize() override;
    bool Resize(qint64 bytes) override;
    uchar* Map(qint64 bytes) override;
    bool Unmap() override;
    bool IsMapped() const override { return m_map != nullptr; }
    bool Populate(qint64 offset, qint64 bytes) override;
    // MADV_WILLNEED over the whole pages of the range inside the mapping.
    bool AdviseWillRead(qint64 offset, qint64 bytes) override;
    // pwrite on a descriptor held for the call only.
    bool WriteAt(qint64 offset, const void* data, qint64 bytes) override;
    int GetError() const override { return m_error; }
    QString GetErrorString() const override;

    // Asks the kernel to fault in [address, address + bytes) writable now;
    // false when it would not (an older kernel is asked once only). Thread-safe.
    static bool PopulateForWriting(uchar* address, qint64 bytes);
    // Whether the kernel has not refused the advice so far.
    static bool IsPopulateSupported();

private:
    bool Descriptor();
    // The whole pages from the one holding offset to the range's end, held
    // to the mapping; false without a mapping or for a range outside it.
    bool PageRange(qint64 offset, qint64 bytes, qint64* start, qint64* end) const;
    void ReleaseDescriptor();
    bool Fail(int error);

    QString m_path;
    bool m_open = false;
    int m_fd = -1;
    uchar* m_map = nullptr;
    qint64 m_mapBytes = 0;
    int m_error = 0;
};

// Creates ZMappedFile objects and removes files from the disk.
class ZMappedFileFactory : public IMappedFileFactory
{
public:
    std::unique_ptr<IMappedFile> CreateFile() override;
    bool RemoveFile(const QString& path) override;
};
