#include "Documents/ZDocumentArchive.h"

#include "DataStore/Storage/StagingFileNames.h"
#include "Documents/FileException.h"
#include "Documents/IDocumentFileSystem.h"
#include "Documents/ZAppDocument.h"
#include "Foundation/ProgressCancelException.h"
#include "Foundation/ProgressReporting.h"
#include "Foundation/ZApplicationPaths.h"
#include "Zip/CZipAbstractFile.h"
#include "Zip/CZipArchive.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"

#include <QDebug>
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
    for (const QString& name : names) {
        const int type = SubfolderTypeOf(name);
        const QString path = type ? ResolveStagingSubfolderFile(type, name) : QString();
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            qWarning() << "Document file name left out of the archive:" << name;
            continue;
        }
        QString entryName = name;
        entryName.replace(QLatin1Char('\\'), QLatin1Char('/'));
        files.append(qMakePair(entryName, path));
    }
    return files;
}

QString ZDocumentArchive::TemporaryFileName(const QString& documentName, const QString& targetPath)
{
    const QString fileName = QFileInfo(targetPath).fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1);
    return documentName + QStringLiteral("_temp.") + suffix;
}

void ZDocumentArchive::Write(const QString& documentName, const QDomDocument& document,
                             const QString& targetPath, IDocumentFileSystem& files)
{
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

void ZDocumentArchive::Extract(const QString& path, const QString& extension, const QString& folder)
{
    ProgressCounter counter{3};
    ReportProgressBegin(counter);
    CheckExtension(path, extension);
    ReportProgressStep(counter);
    CZipArchive zip;
    try {
        zip.OpenArchive(path, ZipOpenMode::ReadOnly);
        ReportProgressStep(counter);
        // A folder of that name is not the document's main file.
        const ZipIndex main = zip.FindEntry(ZAppDocument::MainFileName());
        if (main == kZipNoEntry || zip.GetEntryHeader(main)->IsDirectory())
            throw FileException(CZipException::BadZipFile, FileException::MissingMainFile, path);
        const ZipIndex count = zip.GetEntryCount();
        ProgressCounter entries{int(count)};
        ReportProgressBegin(entries);
        for (ZipIndex index = 0; index < count; ++index) {
            if (!zip.ExtractEntry(index, folder, true, QString(), 0, kBufferSize))
                CZipException::Throw(CZipException::GenericError, path);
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
