/*
 * Packs entries into a zip held in a temporary file and swaps that file in for the target. Open
 * claims a free name and hands the file to the zip, AddData and AddFile feed it, and Commit closes
 * zip and file before it renames. Three members record how far this got: m_open for a zip still to
 * be closed, m_file for the file under it, and m_temporaryPath for what lies on the disk. Discard
 * works from these alone, so it can run at any stage and more than once.
 */
#include "Export/ExportArchiveWriter.h"

#include "Documents/IDocumentFileSystem.h"
#include "Documents/ZDocumentFileSystem.h"
#include "Zip/CZipAbstractFile.h"
#include "Zip/CZipAddRequest.h"
#include "Zip/CZipException.h"
#include "Zip/CZipMemFile.h"

#include <QDebug>
#include <QFileInfo>

#include <cerrno>

namespace {

constexpr int kBufferSize = 65536;
constexpr int kAddFlags = 7;
constexpr int kDeflate = 8;
// Names tried for the temporary file before giving up.
constexpr int kTemporaryNameAttempts = 100;

} // namespace

// The file system is kept by reference and must outlive the writer, because the destructor may
// still remove a file through it.
ExportArchiveWriter::ExportArchiveWriter(const QString& targetPath, IDocumentFileSystem& files)
    : m_targetPath(targetPath), m_files(files)
{
}

ExportArchiveWriter::~ExportArchiveWriter()
{
    Discard();
}

void ExportArchiveWriter::Open()
{
    const QFileInfo target(m_targetPath);
    const QString folder = target.absolutePath();
    // Hidden and beside the target, so the rename stays on one file system
    // and a target of any name never meets its own temporary file.
    const QString baseName = QStringLiteral(".%1.part").arg(target.fileName());
    // For a target "a.emb2" the names tried are ".a.emb2.part", then ".a.emb2.part.1" up to
    // ".a.emb2.part.99".
    for (int attempt = 0; !m_file; ++attempt) {
        const QString path = folder + QLatin1Char('/') +
                             (attempt == 0 ? baseName : QStringLiteral("%1.%2").arg(baseName).arg(attempt));
        try {
            m_file = m_files.CreateNewFile(path);
            // Recorded only once the file has been created here, so Discard cannot remove an
            // existing file that merely had the name.
            m_temporaryPath = path;
        } catch (const CZipException& e) {
            if (e.GetCode() != EEXIST || attempt + 1 >= kTemporaryNameAttempts)
                throw;
        }
    }
    m_zip.SetCompressionMethod(kDeflate);
    m_zip.OpenArchiveFile(*m_file, ZipOpenMode::Create);
    // Set last: if opening the zip throws, Discard skips the zip but still closes and removes the
    // file.
    m_open = true;
}

void ExportArchiveWriter::AddData(const QString& entryName, const QByteArray& data, int level)
{
    QByteArray bytes = data;
    CZipMemFile source(bytes.data(), quint32(bytes.size()));
    CZipAddRequest request;
    request.sourceFile = &source;
    request.entryName = entryName;
    request.level = level;
    request.flags = kAddFlags;
    request.bufferSize = kBufferSize;
    if (!m_zip.AddEntry(request))
        CZipException::Throw(CZipException::GenericError, entryName);
}

void ExportArchiveWriter::AddFile(const QString& entryName, const QString& sourcePath, int level)
{
    if (!m_zip.AddFileAs(sourcePath, entryName, level, kAddFlags, kBufferSize))
        CZipException::Throw(CZipException::GenericError, sourcePath);
}

bool ExportArchiveWriter::Commit()
{
    if (!m_open)
        return false;
    try {
        m_zip.CloseArchive(CZipArchive::CloseNormal);
        // Cleared only after the close succeeded; when it throws, Discard still sees an open zip
        // and closes it in the after-exception mode.
        m_open = false;
        m_file->Close();
        // Written private; the finished file gets the permissions of the
        // one it replaces, or those of any new file.
        const int kept = m_files.GetPermissions(m_targetPath);
        const int permissions = kept >= 0 ? kept : ZDocumentFileSystem::DefaultPermissions();
        if (const int error = m_files.SetPermissions(m_temporaryPath, permissions))
            CZipException::Throw(error, m_temporaryPath);
    } catch (const CZipException& e) {
        qWarning().noquote() << "The archive could not be completed:" << m_targetPath << e.what();
        Discard();
        return false;
    }
    if (const int error = m_files.Replace(m_temporaryPath, m_targetPath)) {
        qWarning().noquote() << "The archive could not replace" << m_targetPath << "errno" << error;
        Discard();
        return false;
    }
    // The rename has used up the temporary name, so forgetting it leaves the destructor's Discard
    // nothing to do.
    m_file.reset();
    m_temporaryPath.clear();
    if (const int error = m_files.SyncFolder(QFileInfo(m_targetPath).absolutePath())) {
        qWarning().noquote() << "The folder of" << m_targetPath << "could not be flushed, errno" << error;
        return false;
    }
    return true;
}

void ExportArchiveWriter::Discard()
{
    // The zip goes first because it works on m_file. Exceptions are swallowed since the destructor
    // runs this too.
    if (m_open) {
        m_open = false;
        try {
            m_zip.CloseArchive(CZipArchive::CloseAfterException);
        } catch (...) {
        }
    }
    if (m_file) {
        if (!m_file->IsClosed()) {
            try {
                m_file->Close();
            } catch (...) {
            }
        }
        m_file.reset();
    }
    if (!m_temporaryPath.isEmpty()) {
        m_files.RemoveFile(m_temporaryPath);
        m_temporaryPath.clear();
    }
}
