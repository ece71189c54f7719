#pragma once

class IFileRemover;
class QString;

// Empties a folder tree: deletes every file and subfolder inside the folder
// and keeps the folder itself. Symbolic links are deleted as links and never
// followed. Goes on after a failed deletion; true when everything inside was
// deleted. Safe on any thread.
bool RemoveDirectoryRecursively(const QString& path);
bool RemoveDirectoryRecursively(const QString& path, IFileRemover& remover);
