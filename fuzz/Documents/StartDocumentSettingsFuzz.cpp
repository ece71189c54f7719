// Reads arbitrary bytes as the user's INI settings file and starts the
// document manager in folder-store mode over a documents root holding two
// documents ("Alpha" and "Beta"), as the program starts: the "CurrentDocument"
// setting names the document to reopen and "isOpeningDocument" tells whether
// the last open never finished. A folder "outside" beside the root holds a
// canary document. Checks: no crash or leak; the manager is started with a
// current document whose folder lies directly under the root and holds its
// "main.xml"; the setting names that document afterwards and the guard is
// down; the two documents keep their "main.xml" and the canary is neither
// read, written nor deleted.
#include "Documents/ZAppDocument.h"
#include "Documents/ZAppDocumentManager.h"
#include "Documents/ZAppDocumentModel.h"
#include "Foundation/ZApplicationPaths.h"
#include "Foundation/ZSettings.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QByteArray kCanaryText = "<Kinetra><Header Title=\"canary\"/></Kinetra>";

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// A document of the program's shape: a root "Kinetra" with a header.
class StartDocument : public ZAppDocument
{
public:
    explicit StartDocument(const QString& name) : ZAppDocument(name) {}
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
        // The canary's title: a document was read from outside the root.
        ReadHeader(document.documentElement().firstChildElement(QStringLiteral("Header")));
        Check(m_title != QLatin1String("canary"));
        return true;
    }
    void WriteHeader(QDomElement& header) override { header.setAttribute(QStringLiteral("Title"), m_title); }
    void ReadHeader(const QDomElement& header) override { m_title = header.attribute(QStringLiteral("Title")); }

private:
    QString m_title = QStringLiteral("run");
};

class StartManager : public ZAppDocumentManager
{
public:
    StartManager() : ZAppDocumentManager(false, true) { SetDocumentExtension(QStringLiteral(".kn")); }
    ZAppDocument* CreateDocumentObject(const QString& name) override { return new StartDocument(name); }
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    Check(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    Check(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

// A private home: the documents roots and the settings live in it.
QString Home()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
    (void)offscreen;
    static QApplication app(argc, argv);
    static QTemporaryDir home;
    static const bool ready = [] {
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path() + QStringLiteral("/config"));
        return home.isValid();
    }();
    Check(ready);
    return home.path();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Home();
    // Qt keeps parsed INI files in a cache keyed by name: each input gets its
    // own application name, and so its own settings and documents root.
    static quint64 counter = 0;
    const QString application = QStringLiteral("StartFuzz%1").arg(++counter);
    SetSettingsApplicationName(application);
    ClearExperimentStagingPath();
    const QString settingsPath = ZSettings().fileName();
    WriteAll(settingsPath, QByteArray(reinterpret_cast<const char*>(data), int(size)));

    const QDir root = ZAppDocument::GetDocumentsRootFolder();
    const QString alpha = root.absoluteFilePath(QStringLiteral("Alpha/main.xml"));
    const QString beta = root.absoluteFilePath(QStringLiteral("Beta/main.xml"));
    const QByteArray documentText = "<Kinetra><Header Title=\"run\"/></Kinetra>";
    WriteAll(alpha, documentText);
    WriteAll(beta, documentText);
    const QString canary = QFileInfo(root.absolutePath()).absolutePath() + QStringLiteral("/outside/main.xml");
    WriteAll(canary, kCanaryText);

    QString current;
    {
        StartManager manager;
        manager.OpenStartDocument();
        Check(manager.IsStarted());
        current = manager.CurrentDocumentName();
        Check(ZAppDocument::IsValidName(current));
        const QFileInfo folder(root.absoluteFilePath(current));
        Check(folder.isDir() && !folder.isSymLink() && QDir(folder.absolutePath()) == root);
        Check(QFileInfo(folder.absoluteFilePath() + QStringLiteral("/main.xml")).isFile());
        Check(manager.GetModel()->CurrentDocument() != nullptr);
    }
    {
        ZSettings settings;
        Check(settings.value(QStringLiteral("CurrentDocument")).toString() == current);
        Check(!settings.value(QStringLiteral("isOpeningDocument"), false).toBool());
    }
    Check(QFileInfo(alpha).isFile() && QFileInfo(beta).isFile());
    Check(ReadAll(canary) == kCanaryText);
    Check(QDir(QFileInfo(canary).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) ==
          QStringList{QStringLiteral("main.xml")});

    QDir(root).removeRecursively();
    QFile::remove(settingsPath);
    return 0;
}
