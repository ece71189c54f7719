#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

// Saves a picture a test drew into the test's scratch folder, or into the
// folder that KINETRA_KEEP_PICTURES names so that one can look at it; never
// into the working folder. Answers the file's path.
inline QString SaveTestPicture(const QImage& image, const QString& name, const QTemporaryDir& scratch)
{
    const QString keep = qEnvironmentVariable("KINETRA_KEEP_PICTURES");
    const QString path = QDir(keep.isEmpty() ? scratch.path() : keep).filePath(name);
    image.save(path);
    return path;
}
