#include "Documents/ZDocumentLeftovers.h"

#include "Foundation/DirectoryRemoval.h"
#include "Foundation/ZSettings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

#include <unistd.h>

namespace {

const QString kPendingSavesGroup = QStringLiteral("PendingSaves");
const QString kLockSuffix = QStringLiteral(".lock");

// Removes a folder with everything in it; a link in its place goes as a link.
bool RemoveLeftoverFolder(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return QFile::remove(path);
    if (!info.exists())
        return true;
    RemoveDirectoryRecursively(path);
    return QDir().rmdir(path);
}

// A temporary file of a save is hidden and never ends in a document extension.
bool IsTemporaryFileName(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+_temp\\..*\\.part$"));
    return pattern.match(fileName).hasMatch();
}

} // namespace

ZDocumentLeftovers::ZDocumentLeftovers() = default;

ZDocumentLeftovers::~ZDocumentLeftovers()
{
    Release();
}

bool ZDocumentLeftovers::Claim(const QDir& root, const QString& name)
{
    if (m_lock && m_claimedName == name)
        return true;
    Release();
    auto lock = std::make_unique<QLockFile>(root.absoluteFilePath(name + kLockSuffix));
    // Only a lock whose copy no longer runs is stale, however long a run lasts.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        qWarning().noquote() << "The staging folder" << name << "could not be claimed";
        return false;
    }
    m_lock = std::move(lock);
    m_claimedName = name;
    return true;
}

void ZDocumentLeftovers::Release()
{
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
    m_claimedName.clear();
}

bool ZDocumentLeftovers::IsClaimed() const
{
    return m_lock != nullptr;
}

qint64 ZDocumentLeftovers::PidOfName(const QString& name, const QString& applicationName)
{
    if (applicationName.isEmpty() || !name.startsWith(applicationName + QLatin1Char('_')))
        return 0;
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,10})(\\.opening|\\.closing|\\.lock)?$"));
    const QRegularExpressionMatch match = pattern.match(name.mid(applicationName.size() + 1));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

bool ZDocumentLeftovers::IsAbandoned(const QDir& root, const QString& applicationName, qint64 pid) const
{
    if (pid == QCoreApplication::applicationPid())
        return false;
    const QString name = applicationName + QLatin1Char('_') + QString::number(pid);
    if (m_lock && name == m_claimedName)
        return false;
    QLockFile lock(root.absoluteFilePath(name + kLockSuffix));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return false;
    // Taken only to learn that nobody holds it: it goes with the folder.
    lock.unlock();
    return true;
}

QStringList ZDocumentLeftovers::RemoveLeftovers(const QDir& root, const QString& applicationName)
{
    QStringList removed;
    const QStringList entries =
        root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        const qint64 pid = PidOfName(entry, applicationName);
        if (pid <= 0 || entry.endsWith(kLockSuffix) || !IsAbandoned(root, applicationName, pid))
            continue;
        if (RemoveLeftoverFolder(root.absoluteFilePath(entry)))
            removed << entry;
    }

    ZSettings settings;
    settings.beginGroup(kPendingSavesGroup);
    const QStringList keys = settings.childKeys();
    for (const QString& key : keys) {
        bool number = false;
        const qint64 pid = key.toLongLong(&number);
        if (number && pid > 0 && !IsAbandoned(root, applicationName, pid))
            continue;
        const QString path = settings.value(key).toString();
        const QFileInfo info(path);
        // Only a file of our temporary names goes, never a link or a document.
        if (!path.isEmpty() && IsTemporaryFileName(info.fileName()) && info.isFile() && !info.isSymLink() &&
            QFile::remove(path))
            removed << path;
        settings.remove(key);
    }
    settings.endGroup();
    return removed;
}

void ZDocumentLeftovers::RecordTemporaryFile(const QString& path)
{
    ZSettings settings;
    settings.setValue(
        kPendingSavesGroup + QLatin1Char('/') + QString::number(QCoreApplication::applicationPid()), path);
    settings.sync();
}

void ZDocumentLeftovers::ForgetTemporaryFile()
{
    ZSettings settings;
    settings.remove(kPendingSavesGroup + QLatin1Char('/') +
                    QString::number(QCoreApplication::applicationPid()));
}
