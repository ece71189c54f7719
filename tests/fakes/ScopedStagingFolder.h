#pragma once

#include "Foundation/Settings/ZApplicationPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A fresh experiment staging folder for the life of the object, with its
// "data", "images" and "videos" subfolders unless told otherwise.
class ScopedStagingFolder
{
public:
    explicit ScopedStagingFolder(bool withSubfolders = true)
    {
        SetExperimentStagingPath(QDir(m_folder.path()));
        if (withSubfolders)
            CreateStagingSubfolders();
    }
    ScopedStagingFolder(const ScopedStagingFolder&) = delete;
    ScopedStagingFolder& operator=(const ScopedStagingFolder&) = delete;

    bool IsValid() const { return m_folder.isValid(); }
    QString Path() const { return m_folder.path(); }
    QString PathOf(const QString& relative) const { return m_folder.path() + QLatin1Char('/') + relative; }

    // Creates a file with the given bytes at the path relative to the staging folder.
    bool WriteFile(const QString& relative, const QByteArray& bytes = QByteArray("x")) const
    {
        QFile file(PathOf(relative));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

private:
    QTemporaryDir m_folder;
};
