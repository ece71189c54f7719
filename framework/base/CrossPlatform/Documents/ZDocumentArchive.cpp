#include "Documents/ZDocumentArchive.h"

#include "DataStore/Storage/StagingFileNames.h"
#include "Documents/FileException.h"
#include "Documents/IDocumentFileSystem.h"
#include "Documents/ZAppDocument.h"
#include "Documents/ZDocumentFileSystem.h"
#include "Documents/ZDocumentLeftovers.h"
#include "Foundation/ProgressCancelException.h"
#include "Foundation/ProgressReporting.h"
#include "Foundation/ZApplicationPaths.h"
#include "Zip/CZipAbstractFile.h"
#include "Zip/CZipArchive.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"

#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>

namespace {

constexpr int kBufferSize = 65536;
constexpr int kAddFlags = 7;
constexpr int kDefaultLevel = -1;
// Names tried for the temporary file before giving up.
constexpr int kTemporaryNameAttempts = 100;
// Links followed to find the file a save writes (the system's own limit).
constexpr int kMaxLinkHops = 40;
const QString kTemporarySuffix = QStringLiteral(".part");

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
        QString entryName = name;
        entryName.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // One entry per name: a second one makes unzip stop and ask.
        if (packed.contains(entryName))
            continue;
        packed.insert(entryName);
        files.append(qMakePair(entryName, path));
    }
    return files;
}

QSet<QString> ZDocumentArchive::NeededEntryNames(const QDomDocument& document)
{
    QSet<QString> needed;
    for (const QString& name : CollectFileNames(document)) {
        if (!SubfolderTypeOf(name))
            continue;
        QString entryName = name;
        entryName.replace(QLatin1Char('\\'), QLatin1Char('/'));
        needed.insert(entryName);
    }
    return needed;
}

QString ZDocumentArchive::TemporaryFileName(const QString& documentName, const QString& targetPath)
{
    const QString fileName = QFileInfo(targetPath).fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1);
    return QLatin1Char('.') + documentName + QStringLiteral("_temp.") + suffix + kTemporarySuffix;
}

QString ZDocumentArchive::ResolveTarget(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    // A link to a file not there yet: the save creates the file it names.
    QString current = info.absoluteFilePath();
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        const QFileInfo link(current);
        if (!link.isSymLink())
            break;
        const QString target = link.symLinkTarget();
        if (target.isEmpty())
            break;
        current = QDir::cleanPath(target);
    }
    return current;
}

void ZDocumentArchive::Write(const QString& documentName, const QDomDocument& document,
                             const QString& targetPath, IDocumentFileSystem& files)
{
    const QString mainPath = GetStagingFilePath(ZAppDocument::MainFileName());
    if (mainPath.isEmpty() || !QFileInfo(mainPath).isFile())
        throw FileException(CZipException::FileNotFound, FileException::MainFileFailed, mainPath);

    // Through a link, the file it points to is replaced and the link stays.
    const QString resolvedTarget = ResolveTarget(targetPath);
    const QString folder = QFileInfo(resolvedTarget).absolutePath();
    const QString baseName = TemporaryFileName(documentName, resolvedTarget);
    quint32 permissions = 0;
    const bool keepPermissions = files.GetPermissions(resolvedTarget, permissions);

    // A new file beside the target, so the rename stays on one file system.
    std::unique_ptr<CZipAbstractFile> file;
    QString temporaryPath;
    for (int attempt = 0; !file; ++attempt) {
        temporaryPath = folder + QLatin1Char('/') +
                        (attempt == 0 ? baseName
                                      : baseName.left(baseName.size() - kTemporarySuffix.size()) +
                                            QStringLiteral(".%1").arg(attempt) + kTemporarySuffix);
        try {
            file = files.CreateNewFile(temporaryPath);
        } catch (const CZipException& e) {
            if (e.GetCode() != EEXIST || attempt + 1 >= kTemporaryNameAttempts)
                throw FileException(e.GetCode(), FileException::ArchiveFailed, temporaryPath);
        }
    }
    ZDocumentLeftovers::RecordTemporaryFile(temporaryPath);

    const auto discardTemporary = [&] {
        if (!file->IsClosed()) {
            try {
                file->Close();
            } catch (...) {
            }
        }
        files.RemoveFile(temporaryPath);
        ZDocumentLeftovers::ForgetTemporaryFile();
    };
    // The document keeps who may read it before anything of it is written.
    if (keepPermissions) {
        if (const int error = files.SetPermissions(temporaryPath, permissions)) {
            discardTemporary();
            throw FileException(error, FileException::ArchiveFailed, targetPath);
        }
    }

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
    } catch (const CZipException& e) {
        CloseAfterFailure(zip);
        discardTemporary();
        throw FileException(e.GetCode(), FileException::ArchiveFailed, targetPath);
    } catch (...) {
        CloseAfterFailure(zip);
        discardTemporary();
        throw;
    }

    if (const int error = files.Replace(temporaryPath, resolvedTarget)) {
        discardTemporary();
        throw FileException(error, FileException::ReplaceFailed, targetPath);
    }
    ZDocumentLeftovers::ForgetTemporaryFile();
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

namespace {

// The bytes of "main.xml" (at most the limit), read into memory.
QByteArray ReadMainEntry(CZipArchive& zip, ZipIndex index, const QString& path, quint64 limit)
{
    const CZipFileHeader* header = zip.GetEntryHeader(index);
    if (header->GetUncompressedSize() > limit)
        throw FileException(CZipException::BadZipFile, FileException::TooLarge, path, ZAppDocument::MainFileName());
    if (!zip.OpenEntryForReading(index))
        throw FileException(CZipException::GenericError, FileException::UnreadableEntry, path, ZAppDocument::MainFileName());
    QByteArray bytes(int(header->GetUncompressedSize()), Qt::Uninitialized);
    quint32 read = 0;
    while (read < quint32(bytes.size())) {
        const quint32 count = zip.ReadEntry(bytes.data() + read, quint32(bytes.size()) - read);
        if (count == 0)
            break;
        read += count;
    }
    if (zip.CloseEntryForReading(false) != 1 || read != quint32(bytes.size()))
        CZipException::Throw(CZipException::BadZipFile, path);
    return bytes;
}

// The entry's name with "/" as separator, as the document names it.
QString NeededFormOf(const CZipFileHeader& header)
{
    QString name = header.GetFileName();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name;
}

bool IsReadableMethod(quint16 method)
{
    return method == ZipMethod::Stored || method == ZipMethod::Deflate || method == ZipMethod::Bzip2;
}

} // namespace

void ZDocumentArchive::Extract(const QString& path, const QString& extension, const QString& folder,
                               IDocumentFileSystem* files, const ZDocumentUnpackLimits& limits)
{
    IDocumentFileSystem& fileSystem = files ? *files : ZDocumentFileSystem::Instance();
    ProgressCounter counter{3};
    ReportProgressBegin(counter);
    CheckExtension(path, extension);
    ReportProgressStep(counter);
    CZipArchive zip;
    try {
        zip.OpenArchive(path, ZipOpenMode::ReadOnly);
        CZipExtractLimits zipLimits = zip.GetExtractLimits();
        zipLimits.maxTotalSize = std::min(zipLimits.maxTotalSize, limits.maxTotalSize);
        zip.SetExtractLimits(zipLimits);
        ReportProgressStep(counter);
        // A folder of that name is not the document's main file.
        const ZipIndex main = zip.FindEntry(ZAppDocument::MainFileName());
        if (main == kZipNoEntry || zip.GetEntryHeader(main)->IsDirectory())
            throw FileException(CZipException::BadZipFile, FileException::MissingMainFile, path);

        // Only what "main.xml" names is unpacked: anything else in the file is
        // no part of the document. A "main.xml" that does not parse names
        // nothing; reading the document then fails on its own.
        QDomDocument document;
        document.setContent(ReadMainEntry(zip, main, path, limits.maxMainFileSize));
        const QSet<QString> needed = NeededEntryNames(document);
        QList<ZipIndex> wanted;
        quint64 total = 0;
        ZipIndex skipped = 0;
        const ZipIndex count = zip.GetEntryCount();
        for (ZipIndex index = 0; index < count; ++index) {
            const CZipFileHeader* header = zip.GetEntryHeader(index);
            const QString name = NeededFormOf(*header);
            if (header->IsDirectory() || (index != main && !needed.contains(name))) {
                ++skipped;
                continue;
            }
            if (!IsReadableMethod(header->GetMethod()))
                throw FileException(CZipException::GenericError, FileException::UnreadableEntry, path, name);
            total += header->GetUncompressedSize();
            if (total > limits.maxTotalSize)
                throw FileException(CZipException::BadZipFile, FileException::TooLarge, path, name);
            wanted.append(index);
        }
        if (skipped > 0)
            qDebug() << skipped << "entries the document does not name were skipped";
        const quint64 freeSpace = fileSystem.GetFreeSpace(folder);
        if (freeSpace < limits.freeSpaceReserve || total > freeSpace - limits.freeSpaceReserve)
            throw FileException(ENOSPC, FileException::TooLarge, path);

        ProgressCounter entries{int(wanted.size())};
        ReportProgressBegin(entries);
        for (const ZipIndex index : wanted) {
            const QString name = zip.GetEntryHeader(index)->GetFileName();
            // The staged files are the program's working copies: writable
            // by their owner whatever the archive says. A result of false
            // with the file in place only means its times or attributes
            // were not set.
            bool extracted = false;
            try {
                extracted = zip.ExtractEntry(index, folder, true, QString(),
                                             CZipArchive::ExtractOwnerWritable, kBufferSize);
            } catch (const CZipException& e) {
                throw FileException(e.GetCode(), FileException::ArchiveFailed, path, name);
            }
            if (!extracted && !QFileInfo(QDir(folder).filePath(name)).isFile())
                throw FileException(CZipException::GenericError, FileException::UnreadableEntry, path, name);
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
