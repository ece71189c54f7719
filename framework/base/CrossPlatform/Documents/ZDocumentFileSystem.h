#pragma once

#include "Documents/IDocumentFileSystem.h"

// The document files' calls on the real file system (POSIX descriptors).
class ZDocumentFileSystem : public IDocumentFileSystem
{
public:
    // The process-wide instance.
    static ZDocumentFileSystem& Instance();

    std::unique_ptr<CZipAbstractFile> CreateNewFile(const QString& path) override;
    int Replace(const QString& from, const QString& to) override;
    int SyncFolder(const QString& folder) override;
    bool RemoveFile(const QString& path) override;
};
