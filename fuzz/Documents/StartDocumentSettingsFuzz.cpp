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
#include "Documents/ZAppDocumentModel.h"
#include "support/FolderStoreHome.h"

#include <cstddef>
#include <cstdint>

using namespace FuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NextStoreApplication(QStringLiteral("StartFuzz"));
    const QString settingsPath = ZSettings().fileName();
    WriteWhole(settingsPath, QByteArray(reinterpret_cast<const char*>(data), int(size)));

    const QDir root = ZAppDocument::GetDocumentsRootFolder();
    const QString alpha = root.absoluteFilePath(QStringLiteral("Alpha/main.xml"));
    const QString beta = root.absoluteFilePath(QStringLiteral("Beta/main.xml"));
    const QByteArray canaryText = "<Kinetra><Header Title=\"canary\"/></Kinetra>";
    const QByteArray documentText = "<Kinetra><Header Title=\"run\"/></Kinetra>";
    WriteWhole(alpha, documentText);
    WriteWhole(beta, documentText);
    const QString canary = QFileInfo(root.absolutePath()).absolutePath() + QStringLiteral("/outside/main.xml");
    WriteWhole(canary, canaryText);

    QString current;
    {
        StoreManager manager;
        manager.OpenStartDocument();
        CheckStore(manager.IsStarted());
        current = manager.CurrentDocumentName();
        CheckStore(ZAppDocument::IsValidName(current));
        const QFileInfo folder(root.absoluteFilePath(current));
        CheckStore(folder.isDir() && !folder.isSymLink() && QDir(folder.absolutePath()) == root);
        CheckStore(QFileInfo(folder.absoluteFilePath() + QStringLiteral("/main.xml")).isFile());
        CheckStore(manager.GetModel()->CurrentDocument() != nullptr);
    }
    {
        ZSettings settings;
        CheckStore(settings.value(QStringLiteral("CurrentDocument")).toString() == current);
        CheckStore(!settings.value(QStringLiteral("isOpeningDocument"), false).toBool());
    }
    CheckStore(QFileInfo(alpha).isFile() && QFileInfo(beta).isFile());
    CheckStore(ReadWhole(canary) == canaryText);
    CheckStore(QDir(QFileInfo(canary).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) ==
          QStringList{QStringLiteral("main.xml")});

    QDir(root).removeRecursively();
    QFile::remove(settingsPath);
    return 0;
}
