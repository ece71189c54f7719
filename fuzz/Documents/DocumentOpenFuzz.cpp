// Opens a document file as the document manager does: the input's first part
// is the file's bytes, its further parts lay out the staging folder it is
// unpacked into (files, and symbolic links to a canary folder beside it, see
// support/StagedInput.h). Checks: no crash; nothing outside the staging folder
// is written or deleted (the canaries stay as they were); unpacking makes no
// symbolic link (one in the way may become a plain file); an archive without
// "main.xml" never opens; a document that opens holds its "main.xml" in the
// staging folder.
#include "Documents/FileException.h"
#include "Documents/ZDocumentArchive.h"
#include "Foundation/Process/ProgressCancelException.h"
#include "support/StagedInput.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Every symbolic link below the folder (without following any).
QSet<QString> Links(const QString& folder)
{
    QSet<QString> links;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isSymLink())
            links.insert(path);
    }
    return links;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::OutsideCheck outsideCheck;
    FuzzSupport::ScratchStaging& staging = FuzzSupport::ProcessStaging();
    const FuzzSupport::StagedInput input = FuzzSupport::SplitStagedInput(data, size);
    staging.Refill(input);
    // The document file lies apart from the scratch folder the canary check watches.
    static QTemporaryDir files;
    const QString path = files.path() + QStringLiteral("/input.kn");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(input.document);
    }
    const QSet<QString> linksBefore = Links(staging.Path());
    bool opened = false;
    try {
        ZDocumentArchive::Extract(path, QStringLiteral(".kn"), staging.Path());
        opened = true;
    } catch (const FileException&) {
    } catch (const ProgressCancelException&) {
        std::abort();
    }
    // A link in the way may be replaced by a plain file, never one made.
    const QSet<QString> linksAfter = Links(staging.Path());
    if (!(linksAfter - linksBefore).isEmpty())
        std::abort();
    if (opened) {
        const QFileInfo main(staging.Path() + QStringLiteral("/main.xml"));
        if (!main.isFile() || main.isSymLink())
            std::abort();
    }
    return 0;
}
