#pragma once

#include "Documents/IDocumentFileSystem.h"

// The document files' calls on the real file system (POSIX descriptors).
class ZDocumentFileSystem : public IDocumentFileSystem
{
public:
    // The process-wide instance.
    static ZDocumentFileSystem& Instance();

    // The permissions a new file gets: 0666 less the process's umask.
    static int DefaultPermissions();

    std::unique_ptr<CZipAbstractFile> CreateNewFile(const QString& path) override;
    int Replace(const QString& from, const QString& to) override;
    int SyncFolder(const QString& folder) override;
    bool RemoveFile(const QString& path) override;
    int GetPermissions(const QString& path) override;
    int SetPermissions(const QString& path, int permissions) override;
    bool IsReadOnly(const QString& path) override;
};
