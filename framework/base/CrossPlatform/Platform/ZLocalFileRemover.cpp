#include "Platform/ZLocalFileRemover.h"

#include <QFile>
#include <QString>

#include <unistd.h>

bool ZLocalFileRemover::RemoveFile(const QString& path)
{
    // QFile::remove unlinks the link itself, not its target.
    return QFile::remove(path);
}

bool ZLocalFileRemover::RemoveEmptyDirectory(const QString& path)
{
    return ::rmdir(QFile::encodeName(path).constData()) == 0;
}
