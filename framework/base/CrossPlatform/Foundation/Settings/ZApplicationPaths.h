#pragma once

// The process-wide application names and folders: set once at start-up (and the
// staging folder by the document layer) on the GUI thread, read from any thread.

#include <QDir>
#include <QString>

class ICommonResourceRegistry;
class IFileOperations;

void SetSettingsApplicationName(const QString& name);
QString GetSettingsApplicationName();

// Stores the folder and logs "Common App Path " with its absolute path.
void SetCommonAppPath(const QDir& folder);

// Stores the text and logs "Common Resource Path" with it.
void SetCommonResourcePath(const QString& path);
QString GetCommonResourcePath();

// Stores the folder and logs "Resource Path" with its absolute path.
void SetResourcePath(const QDir& folder);
// The resource folder; an empty path while none was set.
QDir GetResourceFolder();
QString GetResourceFolderPath();
// Resource folder, "Images", file name.
QString GetResourceImagePath(const QString& fileName);

// Stores the folder and logs "Experiment Staging Path" with its absolute path.
void SetExperimentStagingPath(const QDir& folder);
// Forgets the staging folder (a document closed without a successor).
void ClearExperimentStagingPath();
// The staging folder's absolute path; empty while none was set.
QString GetExperimentStagingPath();
bool HasExperimentStagingPath();
// The staging subfolder type of stored images.
constexpr int kImagesStagingFolder = 1;
// Subfolder of the staging folder by type: 1 "images", 2 "data", 3 "videos", else empty.
QString GetStagingSubfolderName(int type);
// The staging subfolder of the type, or the staging folder itself for a type without a name.
// While no staging folder is set this is an empty (current-folder) QDir: check
// HasExperimentStagingPath before writing anything.
QDir GetStagingFolder(int type);
// Path of a file in the subfolder of the type, relative to the staging folder.
QString GetStagingSubfolderPath(int type, const QString& fileName);
// Absolute path of a file directly inside the staging folder; empty while no
// staging folder is set, so nothing lands in the file-system root by accident.
QString GetStagingFilePath(const QString& fileName);
// Creates "data", "images" and "videos" inside the staging folder, keeping existing
// ones; false (and a warning in the log) when no staging folder is set or one of
// them cannot be created.
bool CreateStagingSubfolders();
bool CreateStagingSubfolders(IFileOperations& files);

// Always true: the storage caches delete their files when they close.
bool DeleteStorageFilesOnClose();

// Start-up helpers of the application.
// The folder of the system-scope INI settings of the Qt organisation and
// application: the common application folder.
QString GetSystemSettingsFolder();
// Creates the common application folder when missing; false and a warning in the
// log when it cannot be created or written.
bool PrepareCommonAppFolder(const QString& folder, IFileOperations& files);
// The common resource folder: the registry value, else the program folder
// followed by "/../CommonResources".
QString FindCommonResourcePath(const ICommonResourceRegistry& registry, const QString& programFolder);
