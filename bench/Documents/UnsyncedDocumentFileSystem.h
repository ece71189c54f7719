#pragma once

// The program's own document files for benchmarks, without putting anything
// on the disk: each file forwards to the real one but skips the flush (the
// sync to disk), and folder syncs do nothing, so a timing measures the
// writing and packing, not the disk. minizip, the reference, does not sync
// either.
#include "Documents/IDocumentFileSystem.h"
#include "Documents/ZDocumentFileSystem.h"
#include "Zip/CZipAbstractFile.h"

#include <memory>

namespace BenchSupport {

// A real file whose flush does nothing.
class UnsyncedFile : public CZipAbstractFile
{
public:
    explicit UnsyncedFile(std::unique_ptr<CZipAbstractFile> file) : m_file(std::move(file)) {}
    void Close() override { m_file->Close(); }
    void Flush() override {}
    quint64 GetPosition() const override { return m_file->GetPosition(); }
    quint64 Seek(qint64 offset, int origin) override { return m_file->Seek(offset, origin); }
    quint64 GetLength() const override { return m_file->GetLength(); }
    void SetLength(quint64 length) override { m_file->SetLength(length); }
    QString GetFilePath() const override { return m_file->GetFilePath(); }
    bool HasFilePath() const override { return true; }
    quint32 Read(void* buffer, quint32 count) override { return m_file->Read(buffer, count); }
    void Write(const void* buffer, quint32 count) override { m_file->Write(buffer, count); }
    bool IsClosed() const override { return m_file->IsClosed(); }

private:
    std::unique_ptr<CZipAbstractFile> m_file;
};

// The program's file system with unsynced new files and no folder syncs.
class UnsyncedFileSystem : public IDocumentFileSystem
{
public:
    std::unique_ptr<CZipAbstractFile> CreateNewFile(const QString& path) override
    {
        return std::make_unique<UnsyncedFile>(ZDocumentFileSystem::Instance().CreateNewFile(path));
    }
    int Replace(const QString& from, const QString& to) override
    {
        return ZDocumentFileSystem::Instance().Replace(from, to);
    }
    int SyncFolder(const QString&) override { return 0; }
    bool RemoveFile(const QString& path) override { return ZDocumentFileSystem::Instance().RemoveFile(path); }
};

} // namespace BenchSupport
