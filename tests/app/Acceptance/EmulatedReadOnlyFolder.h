#pragma once

#include "Documents/IDocumentFileSystem.h"

#include <QString>

// The document files' calls on the real file system, except inside one
// folder, where every write is refused as on a read-only medium (EACCES):
// a test's way to a read-only place while it runs as root. GUI thread.
class EmulatedReadOnlyFolder : public IDocumentFileSystem
{
public:
    explicit EmulatedReadOnlyFolder(const QString& folder);

    std::unique_ptr<CZipAbstractFile> CreateNewFile(const QString& path) override;
    int Replace(const QString& from, const QString& to) override;
    int SyncFolder(const QString& folder) override;
    bool RemoveFile(const QString& path) override;
    int GetPermissions(const QString& path) override;
    int SetPermissions(const QString& path, int permissions) override;
    bool IsReadOnly(const QString& path) override;

private:
    bool IsInside(const QString& path) const;

    QString m_folder;
};
