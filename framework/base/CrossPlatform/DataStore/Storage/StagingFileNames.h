#pragma once

#include <QString>

// Confinement of the file names that documents and owners give for files of the
// experiment staging area, the one place that decides whether a staged file may
// be read, written or deleted. A name is accepted only when it resolves to an
// entry directly inside one staging subfolder ("images", "data", "videos") and
// every step of the way stays inside the staging folder: the subfolder is a
// real folder of the staging folder (its canonical path is the staging folder's
// canonical path and its name, so no link to a folder elsewhere, nor to another
// subfolder), and the entry itself is not a symbolic link. Types are those of
// GetStagingFolder. Any thread; the answer holds for the file system as it is
// when asked.

// The absolute path of a stored relative name "<subfolder>/<file>" (either
// separator) of the staging subfolder of the type; empty when no staging folder
// is set or the name is absolute, names another folder, has further
// components, "." or "..", a control character, or does not stay inside the
// staging folder as above.
QString ResolveStagingSubfolderFile(int type, const QString& storedName);

// True when the path names an entry directly inside the staging subfolder of the
// type (after removing "." and ".." steps) and stays inside the staging folder
// as above. A subfolder that does not exist yet confines: nothing can be reached
// through it.
bool IsInStagingSubfolder(int type, const QString& path);

// The text as one file-name component: path separators and control characters
// removed; "." and ".." become empty.
QString ToFileNameComponent(const QString& text);

// Claims on staged files, so that no two holders (sample stores, file sets) ever
// write into, or delete, one file. Paths are compared as given: pass the
// absolute paths that IsInStagingSubfolder accepted. Any thread.
//
// True when the file was free (it is now the holder's) or the holder has it already.
bool ClaimStagedFile(const QString& path, const void* holder);
// Gives the file up when the holder has it; nothing otherwise.
void ReleaseStagedFile(const QString& path, const void* holder);
bool IsStagedFileClaimed(const QString& path);
