// Exports an Orrery experiment file from a mutated document: the input's
// first part is XML whose root's children stand in for the owners' elements
// (mutated by support/XmlMutator.h), its further parts lay out the staging
// folder (sample files, and symbolic links to a canary folder beside it, see
// support/StagedInput.h). Checks: no crash; the export succeeds and opens
// again; "main.xml" comes first, under its own name, and is the document the
// export built (root "ZenithExperiment", the workspace first); every other
// entry is a plain file directly inside a real staging subfolder, packed with
// its own bytes, so nothing outside the staging folder (no canary) is ever
// packed; the staging folder's own "main.xml" is left as it was; nothing
// outside is written or deleted.
#include "Documents/ZDocumentFileSystem.h"
#include "Export/OrreryExperimentFile.h"
#include "Zip/CZipArchive.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "support/StagedInput.h"
#include "support/XmlMutator.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

QByteArray ReadEntry(CZipArchive& zip, ZipIndex index)
{
    QByteArray bytes;
    if (!zip.OpenEntryForReading(index))
        std::abort();
    char buffer[65536];
    while (const quint32 count = zip.ReadEntry(buffer, sizeof buffer))
        bytes.append(buffer, int(count));
    zip.CloseEntryForReading();
    return bytes;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The template with the input document's elements after the workspace, as
// the owners' elements follow it.
class MutatedExport : public OrreryExperimentFile
{
public:
    MutatedExport(const QString& target, const QDomDocument& input)
        : OrreryExperimentFile(target, ZDocumentFileSystem::Instance()), m_input(input)
    {
    }
    void LoadTemplate(QDomDocument& document) override
    {
        OrreryExperimentFile::LoadTemplate(document);
        QDomElement root = document.documentElement();
        for (QDomNode child = m_input.documentElement().firstChild(); !child.isNull();
             child = child.nextSibling())
            root.appendChild(document.importNode(child, true));
    }

private:
    const QDomDocument& m_input;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::OutsideCheck outsideCheck;
    QDomDocument document;
    if (!FuzzSupport::StageAndParse(data, size, document))
        return 0;
    FuzzSupport::ScratchStaging& staging = FuzzSupport::ProcessStaging();
    const QString stagedMain = staging.Path() + QStringLiteral("/main.xml");
    {
        QFile main(stagedMain);
        if (!main.open(QIODevice::WriteOnly))
            std::abort();
        main.write("staged");
    }
    static QTemporaryDir targets;
    const QString target = targets.path() + QStringLiteral("/export.orr");
    MutatedExport exporter(target, document);
    // Nothing the document names should keep the file from being written.
    if (!exporter.Save())
        std::abort();
    if (ReadFile(stagedMain) != "staged")
        std::abort();

    try {
        CZipArchive zip;
        zip.OpenArchive(target, ZipOpenMode::ReadOnly);
        if (zip.GetEntryCount() == 0 || zip.GetEntryHeader(0)->GetFileName() != QLatin1String("main.xml"))
            std::abort();
        QDomDocument written;
        if (!written.setContent(ReadEntry(zip, 0)) ||
            written.documentElement().tagName() != QLatin1String("ZenithExperiment") ||
            written.documentElement().firstChildElement().tagName() != QLatin1String("Workspace"))
            std::abort();
        for (ZipIndex i = 1; i < zip.GetEntryCount(); ++i) {
            const QString name = zip.GetEntryHeader(i)->GetFileName();
            if (!FuzzSupport::IsStageableName(name))
                std::abort();
            const QString folder = staging.Path() + QLatin1Char('/') + name.section(QLatin1Char('/'), 0, 0);
            const QFileInfo file(staging.Path() + QLatin1Char('/') + name);
            if (QFileInfo(folder).isSymLink() || file.isSymLink() || !file.isFile())
                std::abort();
            if (ReadEntry(zip, i) != ReadFile(file.filePath()))
                std::abort();
        }
        zip.CloseArchive();
    } catch (const CZipException&) {
        std::abort();
    }
    return 0;
}
