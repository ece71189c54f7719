#pragma once

// A private home for the fuzz targets of the document manager's folder-store
// mode: a GUI application on the offscreen platform, HOME, the data folder
// (and so the documents roots) and the INI settings inside one scratch folder;
// a document of the program's shape ("Kinetra" with a header) and a manager
// of it. Each input takes its own settings application name, so its own
// settings file and documents root (Qt caches parsed INI files by name).
#include "Documents/ZAppDocument.h"
#include "Documents/ZAppDocumentManager.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZSettings.h"
#include "support/OffscreenApplication.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>

namespace FuzzSupport {

inline void CheckStore(bool condition)
{
    if (!condition)
        std::abort();
}

inline QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteWhole(const QString& path, const QByteArray& bytes)
{
    CheckStore(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    CheckStore(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

// The header title a canary document outside the documents root carries:
// reading it means a document was read from outside.
inline QString CanaryTitle()
{
    return QStringLiteral("canary");
}

class StoreDocument : public ZAppDocument
{
public:
    explicit StoreDocument(const QString& name) : ZAppDocument(name) {}
    bool WriteDocument(QDomDocument& document) override
    {
        QDomElement root = document.createElement(QStringLiteral("Kinetra"));
        document.appendChild(root);
        QDomElement header = document.createElement(QStringLiteral("Header"));
        WriteHeader(header);
        root.appendChild(header);
        WriteDocumentToMainFile(document);
        return true;
    }
    bool ReadDocument(QDomDocument& document) override
    {
        QFile file(GetStagingFilePath(QStringLiteral("main.xml")));
        if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
            return false;
        ReadHeader(document.documentElement().firstChildElement(QStringLiteral("Header")));
        CheckStore(m_title != CanaryTitle());
        return true;
    }
    void WriteHeader(QDomElement& header) override { header.setAttribute(QStringLiteral("Title"), m_title); }
    void ReadHeader(const QDomElement& header) override { m_title = header.attribute(QStringLiteral("Title")); }

private:
    QString m_title = QStringLiteral("run");
};

class StoreManager : public ZAppDocumentManager
{
public:
    StoreManager() : ZAppDocumentManager(false, true) { SetDocumentExtension(QStringLiteral(".kn")); }
    ZAppDocument* CreateDocumentObject(const QString& name) override { return new StoreDocument(name); }
};

// The scratch home, made on first use.
inline QString StoreHome()
{
    EnsureOffscreenApplication("FolderStoreFuzz");
    static QTemporaryDir home;
    static const bool ready = [] {
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path() + QStringLiteral("/config"));
        return home.isValid();
    }();
    CheckStore(ready);
    return home.path();
}

// A fresh settings application name (so settings file and documents root)
// for the next input, with no staging folder set.
inline void NextStoreApplication(const QString& prefix)
{
    StoreHome();
    static quint64 counter = 0;
    SetSettingsApplicationName(prefix + QString::number(++counter));
    ClearExperimentStagingPath();
}

} // namespace FuzzSupport
