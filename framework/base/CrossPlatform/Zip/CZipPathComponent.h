#pragma once

#include <QString>

// A path split into prefix, drive, folder, file title and extension, from
// which the archive makes entry names and extraction paths. On this platform
// the drive of an absolute path is its root "/" and the prefix stays empty;
// "/" and "\" both separate components.
class CZipPathComponent
{
public:
    CZipPathComponent() = default;
    explicit CZipPathComponent(const QString& path) { SetFullPath(path); }
    virtual ~CZipPathComponent() = default;

    void SetFullPath(const QString& path);

    // Without leading and trailing separators.
    const QString& GetFolder() const { return m_folder; }
    // The name without its extension.
    const QString& GetFileTitle() const { return m_title; }
    // Without the dot.
    const QString& GetFileExt() const { return m_extension; }
    const QString& GetFileDrive() const { return m_drive; }
    const QString& GetPrefix() const { return m_prefix; }

    // Leading dots are removed.
    void SetExtension(const QString& extension);

    // Prefix, drive and folder.
    QString GetFilePath() const;
    // Title, then "." and the extension when there is one.
    QString GetFileName() const;
    // The folder path and the file name; "./name" for a bare name.
    QString GetFullPath() const;
    // Folder and file name, without prefix and drive.
    QString GetNoDrive() const;

private:
    QString m_folder;
    QString m_title;
    QString m_extension;
    QString m_drive;
    QString m_prefix;
};
