/*
 * Finds and creates the documents root, maps document names to folders under it, and writes an
 * experiment's finished XML to disk. The write goes to the staging folder set at that moment,
 * which is not worked out from the object's own name, so the staging path must be set first. A
 * failed write leaves as a FileException with an errno-style code.
 */
#include "Documents/ZAppDocument.h"

#include "DataStore/Storage/StagingFileNames.h"
#include "Documents/FileException.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Zip/CZipException.h"

#include <QDebug>
#include <QDomDocument>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>

namespace {

QDateTime FolderCreationTime(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir())
        return QDateTime();
    // Not every file system keeps a birth time; the last change is the next best.
    QDateTime created = info.birthTime();
    if (!created.isValid())
        created = info.lastModified();
    return created;
}

// Why main.xml could not be written, as a C library error number the
// player can be told: the folder gone, the file or the folder not writable,
// else what the system said last.
int MainFileErrorCode(const QString& path)
{
    // Read before the file queries below, whose own system calls could overwrite errno.
    const int last = errno;
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir())
        return ENOENT;
    // A main.xml that does not exist yet fails the first test, so only the folder's permission
    // counts then.
    if ((file.exists() && !file.isWritable()) || !folder.isWritable())
        return EACCES;
    return last > 0 ? last : CZipException::FileError;
}

} // namespace

ZAppDocument::ZAppDocument(const QString& name, QObject* parent) : QObject(parent), m_name(name)
{
    GetDocumentsRootFolder();
    m_creationTime = FolderCreationTime(GetDocumentFolderPath(name));
}

ZAppDocument::~ZAppDocument() = default;

void ZAppDocument::WriteDocumentToMainFile(const QDomDocument& document)
{
    const QString path = GetStagingFilePath(MainFileName());
    if (path.isEmpty())
        throw FileException(CZipException::FileError, FileException::MainFileFailed, MainFileName());
    QSaveFile file(path);
    // Cleared so that an error left by an earlier call is not reported as the cause; 0 later
    // selects the general file error.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug().noquote() << "Could not open main.xml for writing:" << file.errorString();
        throw FileException(MainFileErrorCode(path), FileException::MainFileFailed, path);
    }
    const QByteArray bytes = document.toByteArray(1);
    // QSaveFile writes to a temporary file until commit(), so a short write that throws here
    // leaves the old main.xml in place.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        qDebug() << "Could not write main.xml:" << file.errorString();
        throw FileException(MainFileErrorCode(path), FileException::MainFileFailed, path);
    }
}

QDir ZAppDocument::GetDocumentsRootFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                         QLatin1Char('/') + GetSettingsApplicationName();
    QDir().mkpath(path);
    return QDir(path);
}

bool ZAppDocument::IsValidName(const QString& name)
{
    // A name is valid when turning it into a file-name component changes nothing; the empty name
    // is refused separately.
    return !name.isEmpty() && ToFileNameComponent(name) == name;
}

QString ZAppDocument::GetDocumentFolderPath(const QString& name)
{
    // The name is not checked here, and QDir returns an absolute path unchanged, so names from
    // outside go through IsValidName first.
    return GetDocumentsRootFolder().absoluteFilePath(name);
}
