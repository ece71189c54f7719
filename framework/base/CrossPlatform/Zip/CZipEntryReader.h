#pragma once

#include "Zip/ZipDefinitions.h"

#include <QtGlobal>

class CZipArchive;
class CZipFileHeader;
class QString;

// Reading the entries of an open archive: opening one entry for reading
// (its method, its password, the extraction limits), delivering its bytes,
// closing it with the authentication code and CRC checked, and extracting an
// entry to a file below a folder. Made over one open archive for the length
// of an operation; the archive's reading operations of the same names come
// here, and their errors are the archive's (ThrowError). At most one entry
// is open at a time; its state (the decompressor, the cryptograph, the bytes
// extracted so far) stays with the archive.
class CZipEntryReader
{
public:
    explicit CZipEntryReader(CZipArchive& archive) : m_archive(archive) {}
    CZipEntryReader(const CZipEntryReader&) = delete;
    CZipEntryReader& operator=(const CZipEntryReader&) = delete;

    // False when the archive is closed or a new segmented one, the index is
    // not valid, an entry is open, or the method is not stored, deflate or
    // bzip2. Raises 213 for an encrypted entry without a password or with a
    // refused one, 201 when the entry breaks the extraction limits (the
    // limit on all entries counts every entry opened since the archive was).
    bool OpenEntryForReading(ZipIndex index);
    // Bytes delivered; 0 at the end or when no entry is being read.
    quint32 ReadEntry(void* buffer, quint32 count);
    // 1 done, -1 data left unread, 0 no entry was being read. A CRC that
    // does not match raises 202 once the entry is closed; an AES code that
    // fails, 224.
    int CloseEntryForReading(bool afterException);
    // Writes the entry (a folder: makes it) below the folder. A file in the
    // way is handled by the flags (CZipArchive::ExtractFlags); a file that
    // fails a check or a write is deleted before the error is raised. True
    // when the file, its times and its attributes were all written.
    bool ExtractEntry(ZipIndex index, const QString& folder, bool fullPath, const QString& newName, int flags,
                      int bufferSize);

private:
    // Sets up the cryptograph of an encrypted entry being opened: 213 without
    // a password or when it is refused, 201 when the entry is too short.
    void StartDecryption(CZipFileHeader& header);
    // 201 when the entry's sizes break the extraction limits.
    void CheckLimits(const CZipFileHeader& header);

    CZipArchive& m_archive;
};
