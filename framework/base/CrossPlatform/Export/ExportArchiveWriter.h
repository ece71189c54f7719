#pragma once

#include "Zip/CZipArchive.h"

#include <QByteArray>
#include <QString>

#include <memory>

class CZipAbstractFile;
class IDocumentFileSystem;

// A zip archive that takes the place of its target only once it is whole:
// the entries go into a new hidden file in the target's folder, which Commit
// closes, renames over the target and makes durable. Until then the target
// keeps what it held; an archive that is not committed (a failure, a cancel
// passing through as an exception, or the writer going out of scope) is
// closed without its directory and its file removed. Entries are deflated;
// Open and the Add calls raise CZipException. GUI thread.
class ExportArchiveWriter
{
public:
    ExportArchiveWriter(const QString& targetPath, IDocumentFileSystem& files);
    ~ExportArchiveWriter();
    ExportArchiveWriter(const ExportArchiveWriter&) = delete;
    ExportArchiveWriter& operator=(const ExportArchiveWriter&) = delete;

    // Creates the temporary file beside the target and opens the archive in it.
    void Open();
    // One entry from memory, or from a file on the disk; level -1 is the
    // default compression, 0 stores.
    void AddData(const QString& entryName, const QByteArray& data, int level = -1);
    void AddFile(const QString& entryName, const QString& sourcePath, int level = -1);
    // Writes the directory and puts the archive in the target's place. False,
    // with nothing left but the old target, when any of it fails.
    bool Commit();
    // Drops the archive: the temporary file is removed, the target untouched.
    void Discard();

    // The temporary file's path (empty before Open).
    QString GetTemporaryPath() const { return m_temporaryPath; }

private:
    QString m_targetPath;
    IDocumentFileSystem& m_files;
    std::unique_ptr<CZipAbstractFile> m_file;
    CZipArchive m_zip;
    QString m_temporaryPath;
    bool m_open = false;
};
