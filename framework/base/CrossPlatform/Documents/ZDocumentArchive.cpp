#include "Documents/ZDocumentArchive.h"

#include "DataStore/Storage/StagingFileNames.h"
#include "Documents/FileException.h"
#include "Documents/IDocumentFileSystem.h"
#include "Documents/ZAppDocument.h"
#include "Documents/ZDocumentFileSystem.h"
#include "Foundation/Process/ProgressCancelException.h"
#include "Foundation/Process/ProgressReporting.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Zip/CZipAbstractFile.h"
#include "Zip/CZipArchive.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/ZipOs.h"

#include <QDebug>
#include <QDomDocument>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

constexpr int kBufferSize = 65536;
constexpr int kAddFlags = 7;
constexpr int kDefaultLevel = -1;
// The most main.xml may hold: it is read whole into memory to learn what
// else to unpack, and a game's holds settings, never samples.
constexpr quint64 kMaxMainFileSize = quint64(64) << 20;
// Names tried for the temporary file before giving up.
constexpr int kTemporaryNameAttempts = 100;

void CollectFrom(const QDomElement& element, QStringList& names)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString name = child.attribute(QStringLiteral("FileName"));
        if (!name.isEmpty())
            names << name;
        CollectFrom(child, names);
    }
}

// The staging subfolder type a stored name starts with, or 0.
int SubfolderTypeOf(const QString& name)
{
    const int separator = name.indexOf(QRegularExpression(QStringLiteral("[/\\\\]")));
    if (separator <= 0)
        return 0;
    const QString first = name.left(separator);
    for (int type = 1; type <= 3; ++type) {
        if (first == GetStagingSubfolderName(type))
            return type;
    }
    return 0;
}

// Closes an archive that raised, keeping the first exception.
void CloseAfterFailure(CZipArchive& zip)
{
    try {
        zip.CloseArchive(CZipArchive::CloseAfterException);
    } catch (...) {
    }
}

// An entry name as the document names it: "/" between its parts.
QString NormalizedName(QString name)
{
    return name.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

bool IsReadableMethod(quint16 method)
{
    return method == ZipMethod::Stored || method == ZipMethod::Deflate || method == ZipMethod::Bzip2;
}

// The bytes of the entry, at most limit of them; the archive's own checks
// (CRC, declared size) apply. UnreadableEntry for a method that cannot be read.
QByteArray ReadWholeEntry(CZipArchive& zip, ZipIndex index, quint64 limit)
{
    const CZipFileHeader* header = zip.GetEntryHeader(index);
    if (header->GetUncompressedSize() > limit)
        throw FileException(CZipException::BadZipFile, FileException::TooLarge, header->GetFileName());
    bool opened = false;
    try {
        opened = zip.OpenEntryForReading(index);
    } catch (const CZipException& e) {
        if (e.GetCode() != CZipException::BadPassword)
            throw;
    }
    if (!opened)
        throw FileException(CZipException::GenericError, FileException::UnreadableEntry,
                            header->GetFileName());
    QByteArray bytes;
    std::vector<char> buffer(kBufferSize);
    for (;;) {
        const quint32 count = zip.ReadEntry(buffer.data(), quint32(buffer.size()));
        if (count == 0)
            break;
        bytes.append(buffer.data(), int(count));
    }
    if (zip.CloseEntryForReading(false) != 1)
        CZipException::Throw(CZipException::BadZipFile, header->GetFileName());
    return bytes;
}

// The entry names the document's main.xml names; empty when it does not
// parse (the document class then refuses it).
QSet<QString> NamedEntries(const QByteArray& mainXml)
{
    QSet<QString> names;
    QDomDocument document;
    if (!document.setContent(mainXml))
        return names;
    for (const QString& name : ZDocumentArchive::CollectFileNames(document))
        names.insert(NormalizedName(name));
    return names;
}

// Owner may read and write the file: the staging folder holds the program's
// working copies, whatever the archive said of the files.
void MakeOwnerWritable(const QString& path)
{
    const QFile::Permissions permissions = QFile::permissions(path);
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    if ((permissions & owner) != owner && !QFile::setPermissions(path, permissions | owner))
        CZipException::Throw(errno ? errno : CZipException::FileError, path);
}

} // namespace

QStringList ZDocumentArchive::CollectFileNames(const QDomDocument& document)
{
    QStringList names;
    CollectFrom(document.documentElement(), names);
    return names;
}

QList<QPair<QString, QString>> ZDocumentArchive::ResolvePackableFiles(const QStringList& names)
{
    QList<QPair<QString, QString>> files;
    QSet<QString> packed;
    for (const QString& name : names) {
        const int type = SubfolderTypeOf(name);
        const QString path = type ? ResolveStagingSubfolderFile(type, name) : QString();
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            qWarning() << "Document file name left out of the archive:" << name;
            continue;
        }
        const QString entryName = NormalizedName(name);
        // One entry per name: other zip programs stop at a second one.
        if (packed.contains(entryName))
            continue;
        packed.insert(entryName);
        files.append(qMakePair(entryName, path));
    }
    return files;
}

QString ZDocumentArchive::TemporaryFileName(const QString& documentName, const QString& targetPath)
{
    const QString fileName = QFileInfo(targetPath).fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1);
    return QLatin1Char('.') + documentName + QStringLiteral("_temp.") + suffix + QStringLiteral(".part");
}

QString ZDocumentArchive::ResolveTarget(const QString& targetPath)
{
    const QFileInfo target(targetPath);
    // Links in the path or of the file itself all lead to the one real file.
    const QString canonical = target.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // A link to nothing yet: the save makes the file it points to.
    if (target.isSymLink())
        return QFileInfo(target.symLinkTarget()).absoluteFilePath();
    return target.absoluteFilePath();
}

void ZDocumentArchive::Write(const QString& documentName, const QDomDocument& document,
                             const QString& givenPath, IDocumentFileSystem& files)
{
    // A link stays a link: the file it points to gets the new document.
    const QString targetPath = ResolveTarget(givenPath);
    const QString mainPath = GetStagingFilePath(ZAppDocument::MainFileName());
    if (mainPath.isEmpty() || !QFileInfo(mainPath).isFile())
        throw FileException(CZipException::FileNotFound, FileException::MainFileFailed, mainPath);

    const QFileInfo target(targetPath);
    const QString folder = target.absolutePath();
    const QString baseName = TemporaryFileName(documentName, targetPath);

    // A new file beside the target, so the rename stays on one file system.
    std::unique_ptr<CZipAbstractFile> file;
    QString temporaryPath;
    for (int attempt = 0; !file; ++attempt) {
        temporaryPath = folder + QLatin1Char('/') +
                        (attempt == 0 ? baseName : QStringLiteral("%1_%2").arg(attempt).arg(baseName));
        try {
            file = files.CreateNewFile(temporaryPath);
        } catch (const CZipException& e) {
            if (e.GetCode() != EEXIST || attempt + 1 >= kTemporaryNameAttempts)
                throw FileException(e.GetCode(), FileException::ArchiveFailed, temporaryPath);
        }
    }

    const auto discardTemporary = [&] {
        if (!file->IsClosed()) {
            try {
                file->Close();
            } catch (...) {
            }
        }
        files.RemoveFile(temporaryPath);
    };

    const QList<QPair<QString, QString>> entries = ResolvePackableFiles(CollectFileNames(document));
    ProgressCounter counter{int(entries.size()) + 1};
    CZipArchive zip;
    try {
        zip.SetCompressionMethod(8);
        zip.OpenArchiveFile(*file, ZipOpenMode::Create);
        if (!zip.AddFileAs(mainPath, ZAppDocument::MainFileName(), kDefaultLevel, kAddFlags, kBufferSize))
            CZipException::Throw(CZipException::GenericError, mainPath);
        ReportProgressBegin(counter);
        for (const auto& entry : entries) {
            if (!zip.AddFileAs(entry.second, entry.first, kDefaultLevel, kAddFlags, kBufferSize))
                CZipException::Throw(CZipException::GenericError, entry.second);
            ReportProgressStep(counter);
        }
        // Writes the central directory and puts the file's data on the disk.
        zip.CloseArchive(CZipArchive::CloseNormal);
        file->Close();
        // The new file is private while it is written; it takes over the
        // permissions of the file it replaces, or those of any new file.
        const int kept = files.GetPermissions(targetPath);
        const int permissions = kept >= 0 ? kept : ZDocumentFileSystem::DefaultPermissions();
        if (const int error = files.SetPermissions(temporaryPath, permissions))
            CZipException::Throw(error, temporaryPath);
    } catch (const CZipException& e) {
        CloseAfterFailure(zip);
        discardTemporary();
        throw FileException(e.GetCode(), FileException::ArchiveFailed, targetPath);
    } catch (...) {
        CloseAfterFailure(zip);
        discardTemporary();
        throw;
    }

    if (const int error = files.Replace(temporaryPath, targetPath)) {
        discardTemporary();
        throw FileException(error, FileException::ReplaceFailed, targetPath);
    }
    if (const int error = files.SyncFolder(folder))
        throw FileException(error, FileException::ReplaceFailed, targetPath);
    ReportProgressStep(counter);
    ReportProgressEnd(counter);
}

void ZDocumentArchive::CheckExtension(const QString& path, const QString& extension)
{
    if (path.right(extension.size()).compare(extension, Qt::CaseInsensitive) != 0 ||
        path.size() <= extension.size())
        throw FileException(FileException::kWrongExtensionCode, FileException::WrongExtension, path);
}

void ZDocumentArchive::Extract(const QString& path, const QString& extension, const QString& folder,
                               quint64 maxSize)
{
    ProgressCounter counter{3};
    ReportProgressBegin(counter);
    CheckExtension(path, extension);
    ReportProgressStep(counter);
    CZipArchive zip;
    try {
        zip.OpenArchive(path, ZipOpenMode::ReadOnly);
        // Declared sizes past the bound are refused before a byte is written,
        // and no entry expands past its declared size.
        CZipExtractLimits limits = zip.GetExtractLimits();
        limits.maxEntrySize = std::min(limits.maxEntrySize, maxSize);
        // main.xml is read once more than it is unpacked.
        limits.maxTotalSize = std::min(limits.maxTotalSize, maxSize + std::min(maxSize, kMaxMainFileSize));
        zip.SetExtractLimits(limits);
        ReportProgressStep(counter);
        // A folder of that name is not the document's main file.
        const ZipIndex main = zip.FindEntry(ZAppDocument::MainFileName());
        if (main == kZipNoEntry || zip.GetEntryHeader(main)->IsDirectory())
            throw FileException(CZipException::BadZipFile, FileException::MissingMainFile, path);
        const QSet<QString> named =
            NamedEntries(ReadWholeEntry(zip, main, std::min(maxSize, kMaxMainFileSize)));

        // What is unpacked: main.xml and the named files, each name as often
        // as the archive holds it (the last one stays). Every name is checked,
        // so a document with a name that would leave the folder is refused.
        QList<ZipIndex> chosen;
        quint64 total = 0;
        const ZipIndex count = zip.GetEntryCount();
        for (ZipIndex index = 0; index < count; ++index) {
            const CZipFileHeader* header = zip.GetEntryHeader(index);
            const QString name = header->GetFileName();
            zip.BuildExtractPath(name, folder, true);
            const QString normalized = NormalizedName(name);
            const bool isMain = index == main;
            if (header->IsDirectory() ||
                (!isMain && (normalized == ZAppDocument::MainFileName() || !named.contains(normalized))))
                continue;
            if (!IsReadableMethod(header->GetMethod()))
                throw FileException(CZipException::GenericError, FileException::UnreadableEntry, name);
            const quint64 size = header->GetUncompressedSize();
            if (size > maxSize - std::min(total, maxSize))
                throw FileException(CZipException::BadZipFile, FileException::TooLarge, path);
            total += size;
            chosen.append(index);
        }
        const quint64 free = ZipOs::GetFreeSpace(folder);
        if (free > 0 && total > free)
            throw FileException(ENOSPC, FileException::ArchiveFailed, path);

        ProgressCounter entries{int(chosen.size())};
        ReportProgressBegin(entries);
        for (const ZipIndex index : chosen) {
            const QString name = zip.GetEntryHeader(index)->GetFileName();
            const QString destination = zip.BuildExtractPath(name, folder, true);
            try {
                // False only says that the archive's times or attributes did not
                // take; the file is there.
                if (!zip.ExtractEntry(index, folder, true, QString(), 0, kBufferSize) &&
                    !QFileInfo(destination).isFile())
                    CZipException::Throw(CZipException::GenericError, name);
            } catch (const CZipException& e) {
                if (e.GetCode() == CZipException::BadPassword)
                    throw FileException(e.GetCode(), FileException::UnreadableEntry, name);
                throw;
            }
            MakeOwnerWritable(destination);
            ReportProgressStep(entries);
        }
        ReportProgressEnd(entries);
        ReportProgressStep(counter);
        ReportProgressEnd(counter);
        zip.CloseArchive(CZipArchive::CloseNormal);
    } catch (const CZipException& e) {
        CloseAfterFailure(zip);
        throw FileException(e.GetCode(), FileException::ArchiveFailed, path);
    } catch (...) {
        CloseAfterFailure(zip);
        throw;
    }
}
