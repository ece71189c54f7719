#pragma once

#include "Zip/CZipAbstractFile.h"

#include <QFile>

// The zip layer's file over a QFile, so archives can be read from anything Qt
// opens, the compiled-in resources (":/...") among them. Open takes Qt's open
// modes. Reads, writes and resizes that Qt refuses raise CZipException
// (201 for a read, EIO otherwise); Open and Seek report failure as false and
// all ones.
class ZFile : public CZipAbstractFile
{
public:
    ZFile() = default;

    // Closes a file still open first; the raise flag is not used.
    bool Open(const QString& path, int openFlags, bool raise) override;
    void Close() override;
    void Flush() override;
    quint64 GetPosition() const override;
    quint64 Seek(qint64 offset, int origin) override;
    quint64 GetLength() const override;
    void SetLength(quint64 length) override;
    QString GetFilePath() const override { return m_path; }
    bool HasFilePath() const override { return true; }
    quint32 Read(void* buffer, quint32 count) override;
    void Write(const void* buffer, quint32 count) override;
    bool IsClosed() const override { return !m_file.isOpen(); }

private:
    QFile m_file;
    QString m_path;
};
