#pragma once

#include "Zip/ZipDefinitions.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class CZipFileHeader;
class CZipProgressCallback;
class CZipStorage;

// The entries of one open archive. Finds and reads the end record (and the
// Zip64 end records) and every central header of an existing archive, keeps
// the headers ordered by the position of their data, looks names up through
// a sorted index, adds and removes entries, checks an entry's local header
// before it is read and finishes it after it was written, and writes the
// central directory and end records when the archive closes.
//
// Failures raise CZipException with the archive's path: 201 for anything
// inconsistent, 221 when there is no end record, 222 when the Zip64 end
// record is not where its locator points.
class CZipCentralDir
{
public:
    // Consistency checks that reading skips when their bit is set.
    enum Check : quint32
    {
        // The CRC-32 of extracted data (checked by the archive).
        CheckDataCrc = 0x0001,
        CheckMethod = 0x0002,
        CheckSizes = 0x0004,
        CheckCrc = 0x0008,
        CheckFlags = 0x0010,
        CheckDataDescriptor = 0x0100,
        CheckVolumeEntries = 0x0200,
        CheckPassword = 0x0400,
        // What every open starts with.
        CheckDefaultIgnored = 0x0300,
    };

    // What the directory needs of the archive it belongs to.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        // The progress callback registered for a type, or null.
        virtual CZipProgressCallback* GetProgressCallback(int type) = 0;
        // Open, writable, not an existing segmented archive, no entry open.
        virtual bool CanModifyEntries() const = 0;
        // Changed local headers are rewritten as soon as a header changes.
        virtual bool CommitsImmediately() const = 0;
        virtual bool CommitChanges() = 0;
        virtual void AutoFlush() = 0;
    };

    // Where the directory is and what the end records said.
    struct Info
    {
        quint64 endRecordPosition = 0;
        quint32 thisDisk = 0;
        quint32 directoryStartDisk = 0;
        quint64 entriesOnThisDisk = 0;
        quint64 totalEntries = 0;
        quint64 directorySize = 0;
        // Relative to the start of its disk after the leading offset.
        quint64 directoryOffset = 0;
        quint32 zip64EndRecordDisk = 0xFFFFFFFF;
        // The file currently ends with a valid directory.
        bool directoryPresent = false;
        bool caseSensitive = false;
        bool findArrayBuilt = false;
        ZipIndex lastAddedIndex = kZipNoEntry;
        QByteArray comment;
    };

    explicit CZipCentralDir(CZipStorage& storage, Owner* owner = nullptr);
    CZipCentralDir(const CZipCentralDir&) = delete;
    CZipCentralDir& operator=(const CZipCentralDir&) = delete;
    virtual ~CZipCentralDir();

    // Empties the directory and its info for a new open.
    void Init();

    // Reads the end records and all central headers of an existing archive.
    void Read();
    // Writes the central headers and end records at the end of the archive,
    // unless the directory is present already. A progress callback of type
    // Save that asks to stop leaves the file ending where the directory
    // began (207).
    void Write();
    // Bytes the directory and end records will take.
    quint64 GetSize() const;
    // Rewrites the first volume of a new segmented archive (its bytes from
    // offset 0, length long) as a plain archive, in place: the entries move
    // down over the split signature and the dropped descriptors, their local
    // headers receive CRC-32 and sizes, and a descriptor that must stay (of
    // 64-bit sizes) loses only its signature. Returns the new length; 201
    // when the entries do not lie within the bytes in order.
    quint64 RemoveDataDescriptors(char* data, quint64 length);

    // The index of the entry whose name equals the given one (all ones when
    // none). sporadic: a case setting other than the index's is served by a
    // scan instead of sorting the index again.
    ZipIndex FindEntry(const QString& name, bool caseSensitive, bool sporadic = false);
    void EnableFindFast(bool caseSensitive);

    // Creates the header of a new entry from a template, prepares the file
    // for it and makes it the open entry (the replaced entry's index when
    // replacing, else the end).
    CZipFileHeader* AddNewEntry(const CZipFileHeader& source, ZipIndex replaceIndex, int level,
                                bool copyDescriptorValues = false);
    void RemoveEntry(ZipIndex index, bool renumber = true);
    // Removes the last entry (or the one given, which must be last in the
    // file) and cuts the file at its local header.
    void RemoveLastEntry(ZipIndex index = kZipNoEntry);

    // Checks the entry's local header and makes it the open entry (201 when
    // the check fails); the storage is then at the entry's data.
    void OpenEntry(ZipIndex index);
    // Ends reading; the data descriptor must match unless skipped or ignored.
    void CloseEntry(bool skipCheck);
    // Ends writing: local header updated, data descriptor written, buffer
    // flushed.
    void CloseNewEntry();
    CZipFileHeader* GetOpenedEntry() const { return m_openedEntry; }
    void ClearOpenedEntry() { m_openedEntry = nullptr; }

    // Whether names, comments and attributes may change now; prepares the
    // file for a rewritten directory.
    bool BeginModification();
    // A header's name changed: whether that may stand.
    bool OnEntryRenamed(CZipFileHeader* header);
    bool IsAnyEntryModified() const;

    bool IsValidIndex(ZipIndex index) const { return index != kZipNoEntry && index < GetCount(); }
    ZipIndex GetCount() const { return ZipIndex(m_headers.size()); }
    CZipFileHeader* GetAt(ZipIndex index) const;
    // The index of a header, or all ones.
    ZipIndex IndexOf(const CZipFileHeader* header) const;
    const Info& GetInfo() const { return m_info; }
    bool IsDirectoryPresent() const { return m_info.directoryPresent; }

    const QByteArray& GetComment() const { return m_info.comment; }
    void SetComment(const QByteArray& comment) { m_info.comment = comment; }
    quint32 GetIgnoredChecks() const { return m_ignoredChecks; }
    void SetIgnoredChecks(quint32 checks) { m_ignoredChecks = checks; }
    // Bit 0: Unicode records for non-ASCII names and comments; bit 1: UTF-8
    // names and comments. 1 unless changed.
    quint32 GetStringStoreSettings() const { return m_stringStoreSettings; }
    void SetStringStoreSettings(quint32 settings) { m_stringStoreSettings = settings; }

    [[noreturn]] void ThrowError(int code) const;

private:
    struct FindRecord
    {
        QString name;
        CZipFileHeader* header;
        ZipIndex index;
    };

    void ReadEndRecords();
    void ReadHeaders();
    void PrepareForWriting();
    void BuildFindArray(bool caseSensitive);
    void InsertFindRecord(CZipFileHeader* header, ZipIndex index);
    int Compare(const QString& a, const QString& b, bool caseSensitive) const;
    quint64 WriteHeaders();
    void WriteEndRecords(bool zip64);
    bool NeedsZip64() const;
    // A new segmented archive whose data stay on its first volume becomes a
    // plain one: the split signature goes, descriptors are dropped where the
    // local headers can take their values (in the write buffer when nothing
    // reached the file yet, else through a view of the file). False when it
    // does not fit or the file cannot be viewed.
    bool ConvertToOneVolume();
    // Bytes the conversion saves.
    quint64 GetDroppableBytes() const;
    // The local header can hold what the entry's descriptor says.
    static bool CanDropDescriptor(const CZipFileHeader& header);

    CZipStorage& m_storage;
    Owner* m_owner;
    CZipFileHeader* m_openedEntry = nullptr;
    quint32 m_ignoredChecks = CheckDefaultIgnored;
    quint32 m_stringStoreSettings = 1;
    std::vector<std::unique_ptr<CZipFileHeader>> m_headers;
    std::vector<FindRecord> m_findArray;
    Info m_info;
};
