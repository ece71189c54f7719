#pragma once

#include <QString>

#include <optional>

class CZipPathComponent;

// The names an archive gives: the entry name of a file or folder being added
// (its full path, without the drive when asked, or its path below the
// archive's root path) and the path below an extraction folder that an entry
// is written to. Made over the archive's settings for one question; holds no
// state of its own.
class CZipEntryNames
{
public:
    CZipEntryNames(const QString& rootPath, bool caseSensitive, bool removeDriveLetter);

    // The path below the root path when it starts with the root path's whole
    // components (compared by the case rule), empty when it is the root path,
    // else the file name alone. Without a root path, the file name.
    QString RemoveRootPath(const CZipPathComponent& path) const;
    // The entry name of a file, or of a folder (with one trailing
    // separator), separators normalised; empty for an empty path.
    QString EntryName(const QString& filePath, bool fullPath, bool folder) const;
    // The name an entry is extracted under: newName when given, else the
    // entry's name, without trailing separators.
    static QString ExtractedName(const QString& entryName, const QString& newName);
    // The path below the extraction folder for an extracted name, without
    // its drive (fullPath) or below the root path; none when the name is
    // absolute, carries a drive, a "." or ".." component or a control
    // character.
    std::optional<QString> RelativeExtractPath(const QString& extractedName, bool fullPath) const;

private:
    QString m_rootPath;
    bool m_caseSensitive;
    bool m_removeDriveLetter;
};
