#pragma once

class QString;

// The folder operations the application needs on its own folders, behind an
// interface so tests can make them fail.
class IFileOperations
{
public:
    virtual ~IFileOperations() = default;
    // Creates the folder and any missing parents; true when it exists afterwards.
    virtual bool CreateFolder(const QString& path) = 0;
    virtual bool FolderExists(const QString& path) const = 0;
    virtual bool IsFolderWritable(const QString& path) const = 0;
};
