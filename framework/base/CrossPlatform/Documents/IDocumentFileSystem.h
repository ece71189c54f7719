#pragma once

#include <QString>

#include <memory>

class CZipAbstractFile;

// The file-system calls through which a document file replaces its target:
// the temporary file beside the target, its permissions, the rename over it
// and the flush of the folder. The real one is ZDocumentFileSystem; tests put
// failures in between (and read-only files, which a test run as root could
// not make). GUI thread.
class IDocumentFileSystem
{
public:
    virtual ~IDocumentFileSystem() = default;

    // A new file at the path, open for reading and writing and readable by
    // its owner only; fails when anything is there already. Raises
    // CZipException (an errno code).
    virtual std::unique_ptr<CZipAbstractFile> CreateNewFile(const QString& path) = 0;
    // Puts the file at "from" in the place of "to" in one step: 0, or the errno.
    virtual int Replace(const QString& from, const QString& to) = 0;
    // Makes the folder's entries durable (a rename inside it): 0, or the errno.
    virtual int SyncFolder(const QString& folder) = 0;
    // Removes a file (never a folder); true when it is gone.
    virtual bool RemoveFile(const QString& path) = 0;
    // The permission bits (07777) of the file at the path, a link followed;
    // -1 when there is none.
    virtual int GetPermissions(const QString& path) = 0;
    // Sets the permission bits of the file at the path: 0, or the errno.
    virtual int SetPermissions(const QString& path, int permissions) = 0;
    // Whether the file at the path (a link followed) is marked read-only
    // (no write bit) or may not be written by this process.
    virtual bool IsReadOnly(const QString& path) = 0;
};
