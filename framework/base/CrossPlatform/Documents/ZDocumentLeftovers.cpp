/*
 * Finds what ended runs left on the disk by taking the process id out of each name and asking the
 * system whether that process still exists. Both removals work alike: list the folder, parse each
 * name, skip those without an id or with a live owner, delete the rest and count what really went.
 * Names that do not fit the pattern exactly give id 0 and are left alone.
 */
#include "Documents/ZDocumentLeftovers.h"

#include "Foundation/Process/DirectoryRemoval.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <limits>
#include <sys/types.h>

namespace {

// "<application>_<pid>" and what follows it, the pid captured.
qint64 OwnerByPattern(const QString& name, const QString& applicationName, const QString& prefix,
                      const QString& rest)
{
    // Without an application name the pattern would fit files of other programs.
    if (applicationName.isEmpty())
        return 0;
    // The prefix and name are escaped to match literally, while rest goes in as a pattern. For the
    // application "App", ".App_4711_temp.zip.part" gives 4711; "App_0123" gives 0, as an id may
    // not start with a zero.
    const QRegularExpression pattern(QStringLiteral("^") +
                                     QRegularExpression::escape(prefix + applicationName) +
                                     QStringLiteral("_([1-9][0-9]{0,9})") + rest + QStringLiteral("$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qint64 pid = match.captured(1).toLongLong(&ok);
    return ok ? pid : 0;
}

bool IsStale(qint64 pid)
{
    // The test for 0 matters: IsProcessRunning(0) is false, so without it every foreign file would
    // count as stale.
    return pid > 0 && !ZDocumentLeftovers::IsProcessRunning(pid);
}

} // namespace

bool ZDocumentLeftovers::IsProcessRunning(qint64 pid)
{
    // Ten digits can exceed pid_t, and the cast would then ask about another process. Zero and
    // negative ids address process groups in kill().
    if (pid <= 0 || pid > qint64(std::numeric_limits<pid_t>::max()))
        return false;
    // Signal 0 only asks whether the process is there; one of another user
    // answers "not permitted", and runs all the same.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

qint64 ZDocumentLeftovers::TemporaryFileOwner(const QString& fileName, const QString& applicationName)
{
    return OwnerByPattern(fileName, applicationName, QStringLiteral("."),
                          QStringLiteral("_temp\\..*\\.part"));
}

qint64 ZDocumentLeftovers::StagingFolderOwner(const QString& folderName, const QString& applicationName)
{
    return OwnerByPattern(folderName, applicationName, QString(), QStringLiteral("(\\.opening|\\.closing)?"));
}

int ZDocumentLeftovers::RemoveStaleTemporaryFiles(const QString& folder, const QString& applicationName)
{
    if (folder.isEmpty())
        return 0;
    const QDir dir(folder);
    int removed = 0;
    // Hidden is needed because the temporary names start with a dot.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : names) {
        if (!IsStale(TemporaryFileOwner(name, applicationName)))
            continue;
        const QString path = dir.absoluteFilePath(name);
        // A link of that name is removed as a link.
        if (QFile::remove(path)) {
            ++removed;
            qDebug().noquote() << "Removed the temporary file of an interrupted save:" << path;
        }
    }
    return removed;
}

int ZDocumentLeftovers::RemoveStaleStagingFolders(const QString& root, const QString& applicationName)
{
    if (root.isEmpty())
        return 0;
    const QDir dir(root);
    int removed = 0;
    const QStringList names = dir.entryList(
        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        if (!IsStale(StagingFolderOwner(name, applicationName)))
            continue;
        const QString path = dir.absoluteFilePath(name);
        const QFileInfo info(path);
        bool gone = false;
        // isDir() follows links, so the link test comes first; a link to a folder is deleted
        // itself and the folder it leads to keeps its contents.
        if (info.isSymLink() || !info.isDir()) {
            gone = QFile::remove(path);
        } else {
            RemoveDirectoryRecursively(path);
            // rmdir only takes an empty folder, so one with anything left in it is not counted as
            // gone.
            gone = QDir().rmdir(path);
        }
        if (gone) {
            ++removed;
            qDebug().noquote() << "Removed the staging folder of an ended run:" << path;
        }
    }
    return removed;
}
