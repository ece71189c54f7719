// Imports a document file of arbitrary bytes as the document dialog does: the
// file lies in the user's documents folder as "Alpha.kn", a name a document
// of the store already has, beside "Beta" and the start-up's new document; a
// folder "outside" beside the documents root holds a canary document. The
// imported document is then chosen for an export and prepared
// (PrepareDocumentForStaging). Checks: no crash or leak; the staging folder is
// the one before the import; a failed import leaves the root as it was, one
// that succeeds adds one document under a new name, listed by the model, whose
// folder holds its "main.xml"; the prepared document is the imported one
// exactly when its "main.xml" is XML; the store's documents keep their
// "main.xml" and the canary is neither read, written nor deleted.
#include "Documents/ZAppDocumentModel.h"
#include "support/FolderStoreHome.h"

#include <QSet>
#include <QStandardPaths>

#include <cstddef>
#include <cstdint>

using namespace FuzzSupport;

namespace {

QSet<QString> Entries(const QDir& folder)
{
    const QStringList names = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    return QSet<QString>(names.begin(), names.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NextStoreApplication(QStringLiteral("ImportFuzz"));
    const QDir root = ZAppDocument::GetDocumentsRootFolder();
    const QString alpha = root.absoluteFilePath(QStringLiteral("Alpha/main.xml"));
    const QString beta = root.absoluteFilePath(QStringLiteral("Beta/main.xml"));
    const QByteArray documentText = "<Kinetra><Header Title=\"run\"/></Kinetra>";
    const QByteArray canaryText = "<Kinetra><Header Title=\"canary\"/></Kinetra>";
    WriteWhole(alpha, documentText);
    WriteWhole(beta, documentText);
    const QDir outside(QFileInfo(root.absolutePath()).absolutePath() + QStringLiteral("/outside"));
    const QString canary = outside.absoluteFilePath(QStringLiteral("main.xml"));
    WriteWhole(canary, canaryText);
    const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    const QString file = documents.absoluteFilePath(QStringLiteral("Alpha.kn"));
    WriteWhole(file, QByteArray(reinterpret_cast<const char*>(data), int(size)));

    {
        StoreManager manager;
        manager.OpenStartDocument();
        ZAppDocumentModel* model = manager.GetModel();
        CheckStore(model != nullptr && manager.IsStarted());
        const QString staging = GetExperimentStagingPath();
        const QSet<QString> before = Entries(root);

        manager.ImportDomument(QStringLiteral("Alpha.kn"));
        CheckStore(GetExperimentStagingPath() == staging);
        const QSet<QString> added = Entries(root) - before;
        CheckStore(Entries(root).size() - before.size() == added.size() && added.size() <= 1);
        if (added.size() == 1) {
            const QString name = *added.begin();
            CheckStore(ZAppDocument::IsValidName(name));
            const QString main = root.absoluteFilePath(name + QStringLiteral("/main.xml"));
            CheckStore(QFileInfo(main).isFile() && !QFileInfo(main).isSymLink());
            ZAppDocument* imported = model->FindDocument(name);
            CheckStore(imported != nullptr);
            // Chosen in the list for an export.
            model->ClearSelection();
            const int row = int(model->match(model->index(0), ZAppDocumentModel::NameRole, name, 1,
                                             Qt::MatchExactly)
                                    .value(0)
                                    .row());
            CheckStore(row > 0 && model->DocumentAt(row) == imported);
            model->setData(model->index(row), true, ZAppDocumentModel::SelectedRole);
            QDomDocument prepared;
            QDomDocument expected;
            const bool isXml = expected.setContent(ReadWhole(main));
            CheckStore((manager.PrepareDocumentForStaging(prepared) == imported) == isXml);
            if (isXml)
                CheckStore(prepared.toString() == expected.toString());
        }
    }
    CheckStore(ReadWhole(alpha) == documentText && ReadWhole(beta) == documentText);
    CheckStore(ReadWhole(canary) == canaryText && Entries(outside) == QSet<QString>{QStringLiteral("main.xml")});

    QDir(root).removeRecursively();
    QFile::remove(file);
    QFile::remove(ZSettings().fileName());
    return 0;
}
