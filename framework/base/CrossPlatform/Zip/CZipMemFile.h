#pragma once

#include "Zip/CZipAbstractFile.h"

// A file in memory: a buffer that grows in steps, a position and a data
// length, all below 4 GiB. A seek before the start or to 4 GiB or more, or a
// buffer that cannot grow, raises CZipException 505.
class CZipMemFile : public CZipAbstractFile
{
public:
    explicit CZipMemFile(quint32 growStep = 1024);
    // Over the caller's bytes; owned means freed with free() by this file.
    CZipMemFile(char* buffer, quint32 length, quint32 growStep = 0, bool owned = false);
    ~CZipMemFile() override;

    // Frees an owned buffer and zeroes every counter.
    void Close() override;
    void Flush() override {}
    quint64 GetPosition() const override { return m_position; }
    quint64 Seek(qint64 offset, int origin) override;
    quint64 GetLength() const override { return m_length; }
    // Beyond the capacity the buffer grows; otherwise the position moves to
    // the new length.
    void SetLength(quint64 length) override;
    QString GetFilePath() const override { return QString(); }
    bool HasFilePath() const override { return false; }
    quint32 Read(void* buffer, quint32 count) override;
    void Write(const void* buffer, quint32 count) override;
    bool IsClosed() const override { return m_buffer == nullptr; }

    const char* GetData() const { return m_buffer; }
    quint32 GetCapacity() const { return m_capacity; }

private:
    void Grow(quint64 size);

    quint32 m_growStep;
    quint32 m_position = 0;
    quint32 m_capacity = 0;
    quint32 m_length = 0;
    char* m_buffer = nullptr;
    bool m_owned = true;
};
