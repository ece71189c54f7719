#pragma once

#include <QString>
#include <QtGlobal>

// The file interface of the zip layer: the storage reads and writes archives
// only through it. Implemented by the disk file CZipFile, the memory file
// CZipMemFile and the Qt file adapter ZFile.
class CZipAbstractFile
{
public:
    // Open flags of the disk and memory files (ZFile takes Qt's open modes).
    enum OpenFlags : int
    {
        ModeRead = 0x0000,
        ModeWrite = 0x0001,
        ModeReadWrite = 0x0002,
        ShareDenyReadWrite = 0x0010,
        ShareDenyWrite = 0x0020,
        ShareDenyRead = 0x0030,
        ModeCreate = 0x1000,
        ModeNoTruncate = 0x2000,
    };
    // Seek origins.
    enum Origin : int
    {
        Begin = 0,
        Current = 1,
        End = 2
    };

    CZipAbstractFile() = default;
    CZipAbstractFile(const CZipAbstractFile&) = delete;
    CZipAbstractFile& operator=(const CZipAbstractFile&) = delete;
    virtual ~CZipAbstractFile() = default;

    virtual bool Open(const QString& path, int openFlags, bool raise)
    {
        Q_UNUSED(path)
        Q_UNUSED(openFlags)
        Q_UNUSED(raise)
        return false;
    }
    virtual void Close() = 0;
    virtual void Flush() = 0;
    virtual quint64 GetPosition() const = 0;
    // The new position; all ones where an implementation reports failure
    // instead of raising.
    virtual quint64 Seek(qint64 offset, int origin) = 0;
    virtual quint64 GetLength() const = 0;
    virtual void SetLength(quint64 length) = 0;
    quint64 SeekToBegin() { return Seek(0, Begin); }
    quint64 SeekToEnd() { return Seek(0, End); }
    virtual QString GetFilePath() const = 0;
    virtual bool HasFilePath() const = 0;
    // Bytes read; fewer than asked only at the end of the file. Errors raise.
    virtual quint32 Read(void* buffer, quint32 count) = 0;
    // Writes every byte or raises.
    virtual void Write(const void* buffer, quint32 count) = 0;
    virtual bool IsClosed() const = 0;
};
