#pragma once

#include "Foundation/Settings/ZApplicationPaths.h"

// Points the resource folder and the settings application name at a test
// folder for the life of the object, then puts the previous values back.
class ScopedResourceFolder
{
public:
    explicit ScopedResourceFolder(const QString& folder,
                                  const QString& applicationName = QStringLiteral("Kinetra"))
        : m_folder(GetResourceFolderPath()), m_name(GetSettingsApplicationName())
    {
        SetResourcePath(QDir(folder));
        SetSettingsApplicationName(applicationName);
    }
    ~ScopedResourceFolder()
    {
        SetResourcePath(QDir(m_folder));
        SetSettingsApplicationName(m_name);
    }
    ScopedResourceFolder(const ScopedResourceFolder&) = delete;
    ScopedResourceFolder& operator=(const ScopedResourceFolder&) = delete;

    // The folder of the fixture string tables.
    static QString Fixtures() { return QStringLiteral(KINETRA_FIXTURES_DIR "/Languages"); }

private:
    QString m_folder;
    QString m_name;
};
