#pragma once

#include <QString>

// Confinement of the file names that documents and owners give for files of the
// experiment staging area: a name is accepted only when it resolves to an entry
// directly inside one staging subfolder ("images", "data", "videos") that is
// not a symbolic link. Types are those of GetStagingFolder.

// The absolute path of a stored relative name "<subfolder>/<file>" (either
// separator) of the staging subfolder of the type; empty when no staging folder
// is set or the name is absolute, names another folder, has further
// components, "." or "..", or names a symbolic link.
QString ResolveStagingSubfolderFile(int type, const QString& storedName);

// True when the path names an entry directly inside the staging subfolder of the
// type (after removing "." and ".." steps) that is not a symbolic link.
bool IsInStagingSubfolder(int type, const QString& path);

// The text as one file-name component: path separators and control characters
// removed; "." and ".." become empty.
QString ToFileNameComponent(const QString& text);
