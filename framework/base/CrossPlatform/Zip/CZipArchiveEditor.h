#pragma once

#include "Zip/ZipDefinitions.h"

#include <QtGlobal>

class CZipAddRequest;
class CZipArchive;
class CZipFileHeader;
class CZipProgressCallback;
class QString;

// The operations that change entries an archive has already written: making
// room to replace an entry in place, moving data inside the archive file, raw
// copies from another archive, adding through a temporary archive, and
// rewriting local headers that changed (renames). Made over one open archive
// for the length of an operation; the archive's operations of the same names
// come here, and their errors are the archive's (ThrowError).
class CZipArchiveEditor
{
public:
    explicit CZipArchiveEditor(CZipArchive& archive) : m_archive(archive) {}
    CZipArchiveEditor(const CZipArchiveEditor&) = delete;
    CZipArchiveEditor& operator=(const CZipArchiveEditor&) = delete;

    // Whether the local records and data of the entries follow each other
    // from the start of the archive to its directory (or end) exactly.
    bool EntriesTileTheFile();
    bool CheckReplaceIndex(ZipIndex& index);
    void MakeSpaceForReplace(ZipIndex index, quint64 needed, const QString& name);
    void MoveData(quint64 start, quint64 end, quint64 amount, CZipProgressCallback* callback, bool up,
                  bool lastReport);
    bool CopyEntryFrom(CZipArchive& source, ZipIndex replaceIndex, CZipProgressCallback* callback);
    bool AddThroughTemporary(CZipAddRequest& request, CZipFileHeader& header, int level, bool check,
                             quint64 length);
    bool CommitChanges();

private:
    CZipArchive& m_archive;
};
