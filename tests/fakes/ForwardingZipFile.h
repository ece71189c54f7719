#pragma once

#include "Zip/CZipAbstractFile.h"

#include <memory>

// A file that hands every call to the file it wraps. Tests and benchmarks
// derive from it to change one call: a write that fails, a flush that fails
// or is skipped.
class ForwardingZipFile : public CZipAbstractFile
{
public:
    explicit ForwardingZipFile(std::unique_ptr<CZipAbstractFile> file) : m_file(std::move(file)) {}
    void Close() override { m_file->Close(); }
    void Flush() override { m_file->Flush(); }
    quint64 GetPosition() const override { return m_file->GetPosition(); }
    quint64 Seek(qint64 offset, int origin) override { return m_file->Seek(offset, origin); }
    quint64 GetLength() const override { return m_file->GetLength(); }
    void SetLength(quint64 length) override { m_file->SetLength(length); }
    QString GetFilePath() const override { return m_file->GetFilePath(); }
    bool HasFilePath() const override { return true; }
    quint32 Read(void* buffer, quint32 count) override { return m_file->Read(buffer, count); }
    void Write(const void* buffer, quint32 count) override { m_file->Write(buffer, count); }
    bool IsClosed() const override { return m_file->IsClosed(); }

protected:
    CZipAbstractFile& GetWrapped() const { return *m_file; }

private:
    std::unique_ptr<CZipAbstractFile> m_file;
};
