/*
 * Holds the application's names and folders as plain strings in one process-wide state and derives
 * further paths from them by joining text. The stored strings are reached through Read and Write,
 * which lock the state's mutex for one field at a time, so two calls in a row are not one
 * snapshot. Folders are stored as absolute paths, so a later change of the current directory does
 * not move them. An empty string means that a value is not set, and the staging functions test for
 * it before they build a path.
 */
#include "Foundation/Settings/ZApplicationPaths.h"

#include "Platform/ICommonResourceRegistry.h"
#include "Platform/ZFileOperations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>

namespace {

struct PathState
{
    QMutex mutex;
    QString settingsApplicationName;
    QString commonAppPath;
    QString commonResourcePath;
    QString resourcePath;
    QString stagingPath;
};

// The state is built on first use, which C++ makes safe across threads, so it is ready even for
// callers that run during static initialisation.
PathState& State()
{
    static PathState state;
    return state;
}

// The member pointer picks the field, so one function does the locking for all of them. The
// returned copy is made before the lock is released.
QString Read(QString PathState::*field)
{
    PathState& state = State();
    QMutexLocker lock(&state.mutex);
    return state.*field;
}

void Write(QString PathState::*field, const QString& value)
{
    PathState& state = State();
    QMutexLocker lock(&state.mutex);
    state.*field = value;
}

QString Separator()
{
    return QString(QDir::separator());
}

} // namespace

void SetSettingsApplicationName(const QString& name)
{
    Write(&PathState::settingsApplicationName, name);
}

QString GetSettingsApplicationName()
{
    return Read(&PathState::settingsApplicationName);
}

void SetCommonAppPath(const QDir& folder)
{
    Write(&PathState::commonAppPath, folder.absolutePath());
    qDebug() << "Common App Path " << folder.absolutePath();
}

void SetCommonResourcePath(const QString& path)
{
    Write(&PathState::commonResourcePath, path);
    qDebug() << "Common Resource Path" << path;
}

QString GetCommonResourcePath()
{
    return Read(&PathState::commonResourcePath);
}

void SetResourcePath(const QDir& folder)
{
    Write(&PathState::resourcePath, folder.absolutePath());
    qDebug() << "Resource Path" << folder.absolutePath();
}

QDir GetResourceFolder()
{
    return QDir(Read(&PathState::resourcePath));
}

QString GetResourceFolderPath()
{
    return Read(&PathState::resourcePath);
}

QString GetResourceImagePath(const QString& fileName)
{
    return GetResourceFolderPath() + Separator() + QStringLiteral("Images") + Separator() + fileName;
}

void SetExperimentStagingPath(const QDir& folder)
{
    Write(&PathState::stagingPath, folder.absolutePath());
    qDebug() << "Experiment Staging Path" << folder.absolutePath();
}

QString GetStagingSubfolderName(int type)
{
    switch (type) {
    case 1:
        return QStringLiteral("images");
    case 2:
        return QStringLiteral("data");
    case 3:
        return QStringLiteral("videos");
    default:
        return QString();
    }
}

void ClearExperimentStagingPath()
{
    // The empty string is the mark that HasExperimentStagingPath tests for.
    Write(&PathState::stagingPath, QString());
}

QString GetExperimentStagingPath()
{
    return Read(&PathState::stagingPath);
}

bool HasExperimentStagingPath()
{
    return !GetExperimentStagingPath().isEmpty();
}

QDir GetStagingFolder(int type)
{
    // One copy serves both the test and the path, so a staging folder cleared by another thread in
    // between cannot leave a half-built path.
    const QString staging = Read(&PathState::stagingPath);
    if (staging.isEmpty())
        return QDir(QString());
    const QString name = GetStagingSubfolderName(type);
    if (name.isEmpty())
        return QDir(staging);
    return QDir(staging + Separator() + name);
}

QString GetStagingSubfolderPath(int type, const QString& fileName)
{
    const QString name = GetStagingSubfolderName(type);
    // A type without a subfolder keeps the file directly in the staging folder; a
    // leading separator would turn the relative path into an absolute one.
    if (name.isEmpty())
        return fileName;
    // Type 2 and "run.csv" give "data/run.csv" where the separator is a slash.
    return name + Separator() + fileName;
}

QString GetStagingFilePath(const QString& fileName)
{
    const QString staging = Read(&PathState::stagingPath);
    if (staging.isEmpty())
        return QString();
    return staging + Separator() + fileName;
}

bool CreateStagingSubfolders()
{
    ZFileOperations files;
    return CreateStagingSubfolders(files);
}

bool CreateStagingSubfolders(IFileOperations& files)
{
    const QString staging = Read(&PathState::stagingPath);
    if (staging.isEmpty()) {
        qWarning() << "No experiment staging folder is set; its subfolders were not created";
        return false;
    }
    // One failure does not end the loop: the remaining folders are still tried, and the result
    // stays false.
    bool created = true;
    for (int type : {2, 1, 3}) {
        const QString path = staging + Separator() + GetStagingSubfolderName(type);
        if (!files.CreateFolder(path)) {
            qWarning() << "Could not create the staging folder" << path;
            created = false;
        }
    }
    return created;
}

bool DeleteStorageFilesOnClose()
{
    return true;
}

QString GetSystemSettingsFolder()
{
    // The object only serves to ask Qt for the file name. The organisation and application names
    // must be set on QCoreApplication before this call, because they form that name.
    const QSettings settings(QSettings::IniFormat, QSettings::SystemScope,
                             QCoreApplication::organizationName(), QCoreApplication::applicationName());
    return QFileInfo(settings.fileName()).absolutePath();
}

bool PrepareCommonAppFolder(const QString& folder, IFileOperations& files)
{
    if (folder.isEmpty()) {
        qWarning() << "No common application folder is known";
        return false;
    }
    // An existing folder skips the creation but still has to pass the write test below.
    if (!files.FolderExists(folder) && !files.CreateFolder(folder)) {
        qWarning() << "Could not create the common application folder" << folder;
        return false;
    }
    if (!files.IsFolderWritable(folder)) {
        qWarning() << "The common application folder is not writable" << folder;
        return false;
    }
    return true;
}

QString FindCommonResourcePath(const ICommonResourceRegistry& registry, const QString& programFolder)
{
    QString path;
    if (registry.ReadCommonResourcePath(path))
        return path;
    // The ".." stays in the text: "/opt/app/bin" gives "/opt/app/bin/../CommonResources", which
    // names "/opt/app/CommonResources".
    return programFolder + QStringLiteral("/../CommonResources");
}
