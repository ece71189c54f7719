/*
 * Both methods return the same generic data path, but only GetCommonAppDataFolder creates it.
 */
#include "Platform/ZStandardFolders.h"

#include <QDir>
#include <QStandardPaths>

QString ZStandardFolders::GetCommonAppDataFolder() const
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // mkpath also succeeds for an existing folder.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return QString();
    return folder;
}

QString ZStandardFolders::GetUserDataFolder() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}
