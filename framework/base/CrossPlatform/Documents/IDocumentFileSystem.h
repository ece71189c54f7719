#pragma once

#include <QString>

#include <memory>

class CZipAbstractFile;

// The file-system calls through which a document file replaces its target:
// the temporary file beside the target, the rename over it and the flush of
// the folder. The real one is ZDocumentFileSystem; tests put failures in
// between. GUI thread.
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
};
