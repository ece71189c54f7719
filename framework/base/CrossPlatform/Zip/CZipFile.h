#pragma once

#include "Zip/CZipAbstractFile.h"

// A file on disk through the system's file descriptors. Failures raise
// CZipException with the errno of the failing call and the file's path.
class CZipFile : public CZipAbstractFile
{
public:
    CZipFile() = default;
    // Opens the path at once, creating or truncating it for writing (mode
    // 0x1021); raises on failure.
    explicit CZipFile(const QString& path);
    ~CZipFile() override;

    // Closes an open descriptor first. With raise off a failure returns false
    // and leaves the descriptor at -1.
    bool Open(const QString& path, int openFlags, bool raise) override;
    // Takes an open descriptor (owned from now on) under a path.
    void Attach(int descriptor, const QString& path);
    void Close() override;
    // Puts the file's data on the disk (fsync).
    void Flush() override;
    quint64 GetPosition() const override;
    quint64 Seek(qint64 offset, int origin) override;
    quint64 GetLength() const override;
    void SetLength(quint64 length) override;
    QString GetFilePath() const override { return m_path; }
    bool HasFilePath() const override { return true; }
    quint32 Read(void* buffer, quint32 count) override;
    // A short write (a full disk, the file-size limit) raises.
    void Write(const void* buffer, quint32 count) override;
    bool IsClosed() const override { return m_descriptor == -1; }

    // The descriptor; raises EBADF when closed.
    int GetOsHandle() const;

private:
    [[noreturn]] void ThrowError() const;

    int m_descriptor = -1;
    QString m_path;
};
