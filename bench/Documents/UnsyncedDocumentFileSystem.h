#pragma once

// The program's own document files for benchmarks, without putting anything
// on the disk: each file forwards to the real one but skips the flush (the
// sync to disk), and folder syncs do nothing, so a timing measures the
// writing and packing, not the disk. minizip, the reference, does not sync
// either.
#include "Documents/IDocumentFileSystem.h"
#include "Documents/ZDocumentFileSystem.h"
#include "fakes/ForwardingZipFile.h"

#include <memory>

namespace BenchSupport {

// A real file whose flush does nothing.
class UnsyncedFile : public ForwardingZipFile
{
public:
    using ForwardingZipFile::ForwardingZipFile;
    void Flush() override {}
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
    int GetPermissions(const QString& path) override
    {
        return ZDocumentFileSystem::Instance().GetPermissions(path);
    }
    int SetPermissions(const QString& path, int permissions) override
    {
        return ZDocumentFileSystem::Instance().SetPermissions(path, permissions);
    }
    bool IsReadOnly(const QString& path) override { return ZDocumentFileSystem::Instance().IsReadOnly(path); }
};

} // namespace BenchSupport
