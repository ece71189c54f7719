// Saves a document as the document manager does: the input's first part is
// the "main.xml" the application wrote (mutated as a document by
// support/XmlMutator.h), its further parts lay out the staging folder (sample
// files, and symbolic links to a canary folder beside it, see
// support/StagedInput.h). Checks: no crash; the document file opens again;
// "main.xml" comes first and is the staged one; every other entry is a plain
// file directly inside a real staging subfolder, packed with its own bytes,
// so nothing outside the staging folder (no canary) is ever packed; nothing
// outside is written or deleted.
#include "Documents/FileException.h"
#include "Documents/ZDocumentArchive.h"
#include "Documents/ZDocumentFileSystem.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::OutsideCheck outsideCheck;
    QDomDocument document;
    FuzzSupport::StagedInput input;
    if (!FuzzSupport::StageAndParse(data, size, document, &input))
        return 0;
    FuzzSupport::ScratchStaging& staging = FuzzSupport::ProcessStaging();
    {
        QFile main(staging.Path() + QStringLiteral("/main.xml"));
        if (!main.open(QIODevice::WriteOnly))
            std::abort();
        main.write(input.document);
    }
    static QTemporaryDir targets;
    const QString target = targets.path() + QStringLiteral("/saved.kn");
    try {
        ZDocumentArchive::Write(QStringLiteral("doc"), document, target, ZDocumentFileSystem::Instance());
    } catch (const FileException&) {
        // Nothing the input holds should keep a document from being saved.
        std::abort();
    }

    try {
        CZipArchive zip;
        zip.OpenArchive(target, ZipOpenMode::ReadOnly);
        if (zip.GetEntryCount() == 0 || zip.GetEntryHeader(0)->GetFileName() != QLatin1String("main.xml") ||
            ReadEntry(zip, 0) != input.document)
            std::abort();
        for (ZipIndex i = 1; i < zip.GetEntryCount(); ++i) {
            const QString name = zip.GetEntryHeader(i)->GetFileName();
            if (!FuzzSupport::IsStageableName(name))
                std::abort();
            const QString folder = staging.Path() + QLatin1Char('/') + name.section(QLatin1Char('/'), 0, 0);
            const QFileInfo file(staging.Path() + QLatin1Char('/') + name);
            if (QFileInfo(folder).isSymLink() || file.isSymLink() || !file.isFile())
                std::abort();
            const QByteArray bytes = ReadEntry(zip, i);
            if (bytes != ReadFile(file.filePath()))
                std::abort();
        }
        zip.CloseArchive();
    } catch (const CZipException&) {
        std::abort();
    }
    return 0;
}
