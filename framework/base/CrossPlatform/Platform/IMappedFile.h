#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

// One file mapped read-write into memory, behind an interface so tests can make
// opening, resizing or mapping fail. Not thread-safe: its owner's lock covers it.
class IMappedFile
{
public:
    virtual ~IMappedFile() = default;
    // Opens the file read-write, creating it when createIfMissing; a symbolic link
    // or anything but a regular file is refused.
    virtual bool Open(const QString& path, bool createIfMissing) = 0;
    virtual bool IsOpen() const = 0;
    // Closes the file; a mapping stays valid until Unmap.
    virtual void Close() = 0;
    virtual QString GetPath() const = 0;
    // Size in bytes, -1 on failure.
    virtual qint64 GetSize() = 0;
    // Sets the size; growing reserves the disk blocks, so a full disk fails here and
    // never later through the mapping.
    virtual bool Resize(qint64 bytes) = 0;
    // Maps bytes [0, bytes) read-write; null on failure. One mapping at a time.
    // Nothing is faulted in: see Populate.
    virtual uchar* Map(qint64 bytes) = 0;
    // Asks for the mapped pages over [offset, offset + bytes) to be faulted
    // in writable now, in one call, for a range about to be written through
    // the mapping piece by piece: the first touch of a page through a
    // mapping costs a fault each (dearly so on virtual machines). Pages about
    // to be written through the file (WriteAt) are better left alone: the
    // file writes them at no fault, and reads through the mapping then fault
    // them in cheaply. Advice only: false where the system would not take it
    // or the range is outside the mapping, with nothing else changed.
    virtual bool Populate(qint64 offset, qint64 bytes) = 0;
    // Asks the system to start reading the mapped pages over [offset,
    // offset + bytes) from the file now, for a range about to be read, so
    // that the reads find them in memory. Advice only: false where the
    // system would not take it or the range is outside the mapping.
    virtual bool AdviseWillRead(qint64 offset, qint64 bytes) = 0;
    virtual bool Unmap() = 0;
    virtual bool IsMapped() const = 0;
    // Writes bytes at offset through the file itself, inside its size; a
    // mapping sees them. For large writes into pages the mapping has not
    // touched yet: the first touch of a page through a mapping costs a fault
    // each (dearly so on virtual machines), a write through the file none.
    // False on failure, with nothing promised about the range.
    virtual bool WriteAt(qint64 offset, const void* data, qint64 bytes) = 0;
    // The system error code (errno) and text of the last failure; 0 and empty after success.
    virtual int GetError() const = 0;
    virtual QString GetErrorString() const = 0;
};

// Creates mapped files and deletes them.
class IMappedFileFactory
{
public:
    virtual ~IMappedFileFactory() = default;
    virtual std::unique_ptr<IMappedFile> CreateFile() = 0;
    // Removes a file (a link itself, never what it points to); false on failure.
    virtual bool RemoveFile(const QString& path) = 0;
};
