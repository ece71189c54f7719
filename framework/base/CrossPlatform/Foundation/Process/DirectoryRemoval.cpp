/*
 * Empties a folder depth first and reports whether everything in it was removed; the folder itself
 * is left to the caller, as the recursion does for each subfolder.
 */
#include "Foundation/Process/DirectoryRemoval.h"

#include "Platform/ZLocalFileRemover.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Hidden and system entries must be listed too, or a folder holding them would not be empty when
// its removal is tried.
const QDir::Filters kAllEntries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

} // namespace

bool RemoveDirectoryRecursively(const QString& path)
{
    ZLocalFileRemover remover;
    return RemoveDirectoryRecursively(path, remover);
}

bool RemoveDirectoryRecursively(const QString& path, IFileRemover& remover)
{
    const QFileInfoList entries = QDir(path).entryInfoList(kAllEntries, QDir::NoSort);
    // The remover is called on the left of each &&, so one failure does not stop the remaining
    // removals.
    bool allRemoved = true;
    // Files first (a link counts as a file, whatever it points to), then folders.
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !entry.isDir())
            allRemoved = remover.RemoveFile(entry.absoluteFilePath()) && allRemoved;
    }
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !entry.isDir())
            continue;
        if (RemoveDirectoryRecursively(entry.absoluteFilePath(), remover))
            allRemoved = remover.RemoveEmptyDirectory(entry.absoluteFilePath()) && allRemoved;
        else
            allRemoved = false;
    }
    return allRemoved;
}
