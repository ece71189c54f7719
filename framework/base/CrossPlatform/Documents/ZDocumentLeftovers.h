#pragma once

#include <QString>

// What runs of the application that were killed leave behind: the temporary
// files of interrupted saves (beside the documents) and the staging folders
// of the run (in the documents root, with the folders of an open in
// progress). Both carry the process id of their run in their name; only
// those of runs that no longer run are removed. GUI thread.
class ZDocumentLeftovers
{
public:
    ZDocumentLeftovers() = delete;

    // Whether a process of that id runs (also one of another user).
    static bool IsProcessRunning(qint64 pid);
    // The process id in a leftover's name made from the application name
    // ("<application>_<pid>..."); 0 when the name is not one of them. A
    // temporary file's name starts with a dot.
    static qint64 TemporaryFileOwner(const QString& fileName, const QString& applicationName);
    static qint64 StagingFolderOwner(const QString& folderName, const QString& applicationName);

    // Removes the leftover temporary files in the folder; how many went.
    static int RemoveStaleTemporaryFiles(const QString& folder, const QString& applicationName);
    // Removes the leftover staging folders in the documents root; how many went.
    static int RemoveStaleStagingFolders(const QString& root, const QString& applicationName);
};
