/*
 * Asks the file system anew at each call and follows symbolic links, so a link to a folder counts
 * as a folder.
 */
#include "Platform/ZFileOperations.h"

#include <QDir>
#include <QFileInfo>

bool ZFileOperations::CreateFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

bool ZFileOperations::FolderExists(const QString& path) const
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool ZFileOperations::IsFolderWritable(const QString& path) const
{
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}
