#pragma once

class QString;

// Deletes single entries of the file system; folder-clearing code goes through
// it so tests can make a deletion fail (tests run as root, where permissions
// do not). Safe on any thread.
class IFileRemover
{
public:
    virtual ~IFileRemover() = default;
    // Removes a file or a symbolic link (never what the link points to).
    virtual bool RemoveFile(const QString& path) = 0;
    // Removes an empty folder.
    virtual bool RemoveEmptyDirectory(const QString& path) = 0;
};
