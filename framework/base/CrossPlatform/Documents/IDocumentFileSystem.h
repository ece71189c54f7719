#pragma once

#include <QString>

#include <memory>

class CZipAbstractFile;

// The file-system calls through which a document file replaces its target:
// the temporary file beside the target, the rename over it and the flush of
// the folder, the target's permissions carried over, whether the user may
// write the target, and the free space a document may unpack into. The real
// one is ZDocumentFileSystem; tests put failures in between and show what a
// normal user would see (the tests run as root). GUI thread.
class IDocumentFileSystem
{
public:
    virtual ~IDocumentFileSystem() = default;

    // A new file at the path, open for reading and writing; fails when
    // anything is there already. Raises CZipException (an errno code).
    virtual std::unique_ptr<CZipAbstractFile> CreateNewFile(const QString& path) = 0;
    // Puts the file at "from" in the place of "to" in one step: 0, or the errno.
    virtual int Replace(const QString& from, const QString& to) = 0;
    // Makes the folder's entries durable (a rename inside it): 0, or the errno.
    virtual int SyncFolder(const QString& folder) = 0;
    // Removes a file (never a folder); true when it is gone.
    virtual bool RemoveFile(const QString& path) = 0;
    // The permission bits (07777) of the file at the path, links followed;
    // false when there is none.
    virtual bool GetPermissions(const QString& path, quint32& permissions) = 0;
    // Gives the file at the path (never a link) these permission bits: 0, or the errno.
    virtual int SetPermissions(const QString& path, quint32 permissions) = 0;
    // True when the file at the path exists and this user may not write it,
    // or nobody may (no write bit at all).
    virtual bool IsReadOnly(const QString& path) = 0;
    // The bytes this user may still write into the folder.
    virtual quint64 GetFreeSpace(const QString& folder) = 0;
};
