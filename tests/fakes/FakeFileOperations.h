#pragma once

#include "Platform/IFileOperations.h"

#include <QSet>
#include <QString>
#include <QStringList>

// Folder operations in memory: folders exist once created or listed as existing;
// paths listed as failing cannot be created, paths listed as read-only are not writable.
class FakeFileOperations : public IFileOperations
{
public:
    bool CreateFolder(const QString& path) override
    {
        created << path;
        if (failing.contains(path))
            return false;
        existing.insert(path);
        return true;
    }
    bool FolderExists(const QString& path) const override { return existing.contains(path); }
    bool IsFolderWritable(const QString& path) const override
    {
        return existing.contains(path) && !readOnly.contains(path);
    }

    QSet<QString> existing;
    QSet<QString> failing;
    QSet<QString> readOnly;
    QStringList created;
};
