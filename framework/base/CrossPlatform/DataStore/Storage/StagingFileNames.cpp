/*
 * Decides which staged file a name may reach, and records who holds it. A stored name is checked
 * as text, then as a path, and last the subfolder is compared with the file system; a failed step
 * ends in an empty or false answer. Claims are a separate process-wide table from path to holder,
 * guarded by one mutex, that takes paths as plain keys.
 */
#include "DataStore/Storage/StagingFileNames.h"

#include "Foundation/Settings/ZApplicationPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

// The cleaned absolute path of the staging subfolder; empty while no staging
// folder is set.
QString SubfolderPath(int type)
{
    // A QDir made from an empty path answers ".", so both forms count as no staging folder.
    const QString staging = GetStagingFolder(0).path();
    if (staging.isEmpty() || staging == QLatin1String("."))
        return QString();
    return QDir::cleanPath(GetStagingFolder(type).absolutePath());
}

// Whether the staging subfolder of the type is the staging folder's own: not a
// link, and, when it exists, a folder whose canonical path is the staging
// folder's canonical path and its name. One that does not exist yet qualifies
// (it is created as a real folder).
bool IsSubfolderConfined(int type)
{
    const QString staging = GetExperimentStagingPath();
    const QString name = GetStagingSubfolderName(type);
    const QFileInfo folder(QDir::cleanPath(staging + QLatin1Char('/') + name));
    // Asked before exists(), which follows links: a dangling link would otherwise look like a
    // folder not yet created.
    if (folder.isSymLink())
        return false;
    if (!folder.exists())
        return true;
    if (!folder.isDir())
        return false;
    // Resolving the staging folder first allows it to be reached through a link itself; only the
    // step from it to the subfolder is compared.
    const QString canonicalStaging = QFileInfo(staging).canonicalFilePath();
    return !canonicalStaging.isEmpty() && folder.canonicalFilePath() == QDir(canonicalStaging).filePath(name);
}

struct Claims
{
    QMutex mutex;
    QHash<QString, const void*> holders;
};

Claims& GetClaims()
{
    static Claims claims;
    return claims;
}

} // namespace

QString ResolveStagingSubfolderFile(int type, const QString& storedName)
{
    const QString subfolder = GetStagingSubfolderName(type);
    if (subfolder.isEmpty() || SubfolderPath(type).isEmpty())
        return QString();
    QString name = storedName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Exactly two parts are needed: "images/a.png" gives two, while "/images/a.png" and
    // "images//a.png" give three and are refused.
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
    // A relative path is taken from the subfolder. "a/../b.png" cleans to an entry of the
    // subfolder, while "../b.png" lands one level up and fails the parent test.
    const QFileInfo info(QDir::cleanPath(QDir(subfolder).absoluteFilePath(path)));
    if (info.fileName().isEmpty() || info.absolutePath() != subfolder || info.isSymLink())
        return false;
    return IsSubfolderConfined(type);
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
    // Tested after the removal, since "./." only becomes ".." once its separator is gone.
    if (result == QLatin1String(".") || result == QLatin1String(".."))
        return QString();
    return result;
}

// Lookup and insert share one lock, so two holders asking at once cannot both get the path. The
// holder pointer serves only as an identity and is not dereferenced.
bool ClaimStagedFile(const QString& path, const void* holder)
{
    Claims& claims = GetClaims();
    QMutexLocker lock(&claims.mutex);
    const auto found = claims.holders.constFind(path);
    if (found != claims.holders.constEnd())
        return found.value() == holder;
    claims.holders.insert(path, holder);
    return true;
}

void ReleaseStagedFile(const QString& path, const void* holder)
{
    Claims& claims = GetClaims();
    QMutexLocker lock(&claims.mutex);
    const auto found = claims.holders.find(path);
    if (found != claims.holders.end() && found.value() == holder)
        claims.holders.erase(found);
}

bool IsStagedFileClaimed(const QString& path)
{
    Claims& claims = GetClaims();
    QMutexLocker lock(&claims.mutex);
    return claims.holders.contains(path);
}
