#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>

// The files of a staging subfolder packed into memory and written back, as a
// document's save packs them and its reopening unpacks them. A test lets the
// objects that wrote the files go in between (which deletes the files), so
// that what loads them next holds them alone.

inline QMap<QString, QByteArray> PackFolderFiles(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, file.readAll());
    }
    return files;
}

// False when a file could not be written whole.
inline bool UnpackFolderFiles(const QString& folder, const QMap<QString, QByteArray>& files)
{
    bool written = QDir().mkpath(folder);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile file(folder + QLatin1Char('/') + it.key());
        written = file.open(QIODevice::WriteOnly) && file.write(it.value()) == it.value().size() && written;
    }
    return written;
}
