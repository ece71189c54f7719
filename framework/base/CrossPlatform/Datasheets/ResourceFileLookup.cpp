#include "Datasheets/ResourceFileLookup.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

// The entry of the folder that matches the name without regard to case, or
// an empty text.
QString MatchIgnoringCase(const QString& folder, const QString& name)
{
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return QString();
}

QString Join(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

} // namespace

QString FindResourcePath(const QString& folder, const QString& relativePath)
{
    const QStringList components = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path = folder;
    // Once a component is missing, the folders below it cannot be listed.
    bool resolving = !folder.isEmpty();
    for (const QString& component : components) {
        QString name = component;
        if (resolving && !QFileInfo::exists(Join(path, component))) {
            const QString match = MatchIgnoringCase(path, component);
            if (match.isEmpty())
                resolving = false;
            else
                name = match;
        }
        path = Join(path, name);
    }
    if (relativePath.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}
