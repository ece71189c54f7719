#pragma once

// Helpers of the zip tests: archives written through the central directory
// and headers (stored entries), archives built byte by byte with any field
// wrong, and the outside programs the interoperability tests run.
#include "Zip/CZipCentralDir.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipMemFile.h"
#include "Zip/CZipStorage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace ZipTest {

struct Entry
{
    QString name;
    QByteArray data;
};

// Writes each entry stored (method 0) as the archive writes one: header from
// a template, local header, data, local header updated; then the directory.
void WriteStoredEntries(CZipStorage& storage, CZipCentralDir& directory, const std::vector<Entry>& entries);
// A whole stored archive in memory.
QByteArray MakeStoredArchive(const std::vector<Entry>& entries);

// One entry of a hand-built archive; every field can be set wrong.
struct RawEntry
{
    QByteArray name;
    QByteArray data;
    quint16 method = 0;
    quint16 flags = 0;
    quint16 versionMadeBy = 20;
    quint32 externalAttributes = 0;
    QByteArray centralExtra;
    QByteArray localExtra;
    // -1: the real CRC-32 / sizes / offset.
    qint64 crc = -1;
    qint64 compressedSize = -1;
    qint64 uncompressedSize = -1;
    qint64 offset = -1;
    quint16 dosDate = 0x5821; // 2024-01-01
    quint16 dosTime = 0;
};

// A hand-built archive: local headers and data, then the central headers in
// the order given by centralOrder (all entries in order when empty), then the
// end record. The counts, size and offset of the end record are the real
// ones unless overridden.
struct RawArchive
{
    std::vector<RawEntry> entries;
    std::vector<int> centralOrder;
    QByteArray prefix;
    QByteArray comment;
    qint64 endEntries = -1;
    qint64 endDirectorySize = -1;
    qint64 endDirectoryOffset = -1;
    // Bytes between the directory and the end record.
    QByteArray beforeEndRecord;
    QByteArray Build() const;
};

quint32 Crc32(const QByteArray& data);
// A raw deflate stream (no zlib header) and a bzip2 stream of the data.
QByteArray RawDeflate(const QByteArray& data, int level = 6);
QByteArray Bzip2(const QByteArray& data, int blockSize = 9);
// Bytes that do not compress.
QByteArray RandomBytes(int size, quint32 seed);
// The central header as a CZipFileHeader would give it, for field checks.
quint16 ReadU16(const QByteArray& bytes, int at);
quint32 ReadU32(const QByteArray& bytes, int at);
quint64 ReadU64(const QByteArray& bytes, int at);

// The code of the CZipException the action throws, or 0 when it throws none.
template <typename F> int CodeOf(F&& action)
{
    try {
        action();
    } catch (const CZipException& e) {
        return e.GetCode();
    }
    return 0;
}

// A file's bytes; empty when it cannot be read.
QByteArray ReadFile(const QString& path);

// The path of the first of the programs found on PATH, or empty.
QString FindProgram(const QStringList& names);
// Runs a program to its end (at most 10 minutes); true when it exits with 0.
// Standard output goes to output when given; standard error to the log.
bool RunProgram(const QString& program, const QStringList& arguments,
                const QString& workingFolder = QString(), QByteArray* output = nullptr);
// python3 running a script text with arguments.
bool RunPython(const QString& script, const QStringList& arguments, QByteArray* output = nullptr);
// python's zipfile listing of an archive, one line per entry sorted by
// name: filename, compress_type, CRC, compress_size, file_size, the six
// date_time numbers, flag_bits, create_system and header_offset, separated
// by tabs (UTF-8). Empty when python fails.
QList<QByteArray> PythonListing(const QString& archivePath);
// The same line for one of our headers.
QByteArray ListingLine(const CZipFileHeader& header);

} // namespace ZipTest
