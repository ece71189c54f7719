#include "DataStore/Storage/StagingFileNames.h"

#include "Foundation/ZApplicationPaths.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The cleaned absolute path of the staging subfolder; empty while no staging
// folder is set.
QString SubfolderPath(int type)
{
    const QString staging = GetStagingFolder(0).path();
    if (staging.isEmpty() || staging == QLatin1String("."))
        return QString();
    return QDir::cleanPath(GetStagingFolder(type).absolutePath());
}

} // namespace

QString ResolveStagingSubfolderFile(int type, const QString& storedName)
{
    const QString subfolder = GetStagingSubfolderName(type);
    if (subfolder.isEmpty() || SubfolderPath(type).isEmpty())
        return QString();
    QString name = storedName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = name.split(QLatin1Char('/'));
    if (parts.size() != 2 || parts.at(0) != subfolder)
        return QString();
    const QString& file = parts.at(1);
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String("..") ||
        ToFileNameComponent(file) != file)
        return QString();
    const QString path = GetStagingFolder(type).absoluteFilePath(file);
    if (!IsInStagingSubfolder(type, path))
        return QString();
    return path;
}

bool IsInStagingSubfolder(int type, const QString& path)
{
    const QString subfolder = SubfolderPath(type);
    if (subfolder.isEmpty() || GetStagingSubfolderName(type).isEmpty() || path.isEmpty())
        return false;
    const QFileInfo info(QDir::cleanPath(QDir(subfolder).absoluteFilePath(path)));
    if (info.fileName().isEmpty() || info.absolutePath() != subfolder)
        return false;
    return !info.isSymLink();
}

QString ToFileNameComponent(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            continue;
        result.append(c);
    }
    if (result == QLatin1String(".") || result == QLatin1String(".."))
        return QString();
    return result;
}
