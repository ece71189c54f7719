// Every entry of an arbitrary archive extracted into a scratch folder that
// holds symbolic links to a canary folder beside it (a folder link, a file
// link and a dangling one). Whatever the archive says, nothing may be written,
// changed or removed outside the extraction folder: the target aborts when
// the canary folder or the scratch folder holds anything new.
#include "Zip/CZipArchive.h"
#include "Zip/CZipException.h"
#include "Zip/CZipMemFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

const QByteArray kCanary("canary bytes");

QString Scratch()
{
    static const QString folder = [] {
        QByteArray name = QFile::encodeName(QDir::tempPath() + QStringLiteral("/ZipExtractFuzz-XXXXXX"));
        if (!::mkdtemp(name.data()))
            std::abort();
        return QFile::decodeName(name);
    }();
    return folder;
}

void MakeLink(const QString& target, const QString& link)
{
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) != 0)
        std::abort();
}

// A fresh extraction folder with its links, and the canary beside it.
void Prepare()
{
    const QString root = Scratch();
    QDir(root + QStringLiteral("/out")).removeRecursively();
    QDir(root + QStringLiteral("/outside")).removeRecursively();
    QDir(root).mkpath(QStringLiteral("out"));
    QDir(root).mkpath(QStringLiteral("outside"));
    QFile canary(root + QStringLiteral("/outside/canary"));
    if (!canary.open(QIODevice::WriteOnly) || canary.write(kCanary) != kCanary.size())
        std::abort();
    canary.close();
    MakeLink(root + QStringLiteral("/outside"), root + QStringLiteral("/out/videos"));
    MakeLink(root + QStringLiteral("/outside/canary"), root + QStringLiteral("/out/link.tmp"));
    MakeLink(root + QStringLiteral("/outside/missing"), root + QStringLiteral("/out/dangling"));
}

void CheckNothingOutside()
{
    const QString root = Scratch();
    const QStringList outside =
        QDir(root + QStringLiteral("/outside"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    if (outside != QStringList{QStringLiteral("canary")})
        std::abort();
    QFile canary(root + QStringLiteral("/outside/canary"));
    if (!canary.open(QIODevice::ReadOnly) || canary.readAll() != kCanary)
        std::abort();
    const QStringList top =
        QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    if (top != (QStringList{QStringLiteral("out"), QStringLiteral("outside")}))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (size_t(1) << 22))
        return 0;
    Prepare();
    CZipMemFile file;
    file.Write(data, quint32(size));
    CZipArchive archive;
    CZipExtractLimits limits;
    limits.maxEntrySize = 1 << 20;
    limits.maxTotalSize = 4 << 20;
    archive.SetExtractLimits(limits);
    try {
        archive.OpenArchiveFile(file, ZipOpenMode::Normal);
    } catch (const CZipException&) {
        CheckNothingOutside();
        return 0;
    }
    const QString out = Scratch() + QStringLiteral("/out");
    for (ZipIndex i = 0; i < archive.GetEntryCount() && i < 256; ++i) {
        for (const bool fullPath : {true, false}) {
            try {
                archive.ExtractEntry(i, out, fullPath, QString(), int(i % 2));
            } catch (const CZipException&) {
            }
        }
    }
    archive.CloseArchive(CZipArchive::CloseAfterException);
    CheckNothingOutside();
    return 0;
}
