/*
 * Settles which spelling of a path to open: an existing path returns at once, and a miss lists the
 * folder sorted by name, so the choice among case variants is repeatable.
 */
#include "FirmwareFileLookup.h"

#include <QDir>
#include <QFileInfo>

QString FindFirmwareFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return path;
    const QDir folder = info.absoluteDir();
    const QString wanted = info.fileName();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return folder.filePath(name);
    }
    return path;
}
