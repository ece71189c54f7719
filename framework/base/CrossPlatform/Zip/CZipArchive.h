#pragma once

#include "Zip/CZipAutoBuffer.h"
#include "Zip/CZipCentralDir.h"
#include "Zip/CZipExtractLimits.h"
#include "Zip/CZipStorage.h"
#include "Zip/ZipDefinitions.h"

#include <QString>

#include <map>
#include <memory>

class CZipAbstractFile;
class CZipAddRequest;
class CZipCompressor;
class CZipCryptograph;
class CZipEntryNames;
class CZipFileHeader;
class CZipProgressCallback;
class CZipVolumeChangeCallback;

// One zip archive: opens or creates it (a file by path, or any file the
// caller opened, such as a compiled-in resource through ZFile), holds its
// entries, adds files and folders, extracts or reads entries, and writes
// the central directory when it is closed. Entries are read and extracted
// by CZipEntryReader, changed in place by CZipArchiveEditor, and named by
// CZipEntryNames, through the archive's operations of the same names.
//
// Misuse (a closed archive, an entry already open, refused settings) is
// answered with false or an empty result; every other failure raises
// CZipException (codes in CZipException). After an exception the archive is
// only closed with CloseAfterException and destroyed.
//
// Extraction stays inside its folder: names that are absolute, carry a
// drive, a "." or ".." component or a control character are refused with
// 201, and no symbolic link inside the folder is followed. A file that fails
// a check (CRC, length, data descriptor) or a write is deleted before the
// error is raised.
//
// An archive opened by path may be split (doc.z01 ... doc.zip), binary-split
// (doc.zip.001 ...) or spanned over removable disks; an existing one of
// those is only read, a new one only appended to. A new segmented archive
// whose data stay on its first volume is closed as a plain archive.
//
// With a password set, new entries are encrypted (traditionally by default,
// AES with SetEncryptionMethod 1-3);
// an encrypted entry read without a password or with a refused one raises
// 213, an AES entry whose authentication code fails 224.
// Entries are appended or replace another where it lies (the data after it
// move to fit); replacing needs the entries to fill the file from its start
// to the directory without gaps or overlaps, else 201.
class CZipArchive : private CZipCentralDir::Owner
{
public:
    enum CloseMode : int
    {
        CloseNormal = 0,
        // After an exception: nothing more is written.
        CloseAfterException = 1,
        // After an exception, but the central directory is written.
        CloseAfterExceptionWriteDirectory = 2,
    };
    // Kinds of PredictEntryName.
    enum NameKind : int
    {
        KindFolder = 0,
        KindFile = 1,
        KindByTrailingSeparator = 2
    };
    // Overwrite flags of ExtractEntry.
    enum ExtractFlags : int
    {
        // A read-only file in the way is made writable and removed.
        ExtractReplaceReadOnly = 0x1,
        // A file in the way that is not older than the entry stays; the
        // extraction counts as done.
        ExtractKeepNewer = 0x2,
        // A file in the way goes to the trash.
        ExtractToTrash = 0x4,
    };

    CZipArchive();
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;
    // Writes nothing: an archive not closed gets no central directory.
    ~CZipArchive() override;

    // mode: ZipOpenMode (1 existing, 3 existing read-only, 4 create, 12
    // create at the end of a file; with Split, BinarySplit or Span for
    // volumes, a split archive being created with its volume size). False
    // when already open.
    bool OpenArchive(const QString& path, int mode = ZipOpenMode::Normal, quint64 volumeSize = 0);
    // Asked for volume files of split (and binary-split) or spanned
    // archives; not owned, taken at the next open.
    void SetSplitCallback(CZipVolumeChangeCallback* callback) { m_splitCallback = callback; }
    void SetSpanCallback(CZipVolumeChangeCallback* callback) { m_spanCallback = callback; }
    // Over a file the caller opened and keeps; mode 1 or 4 only (4 empties
    // the file).
    bool OpenArchiveFile(CZipAbstractFile& file, int mode);
    // Closes the archive and answers its path (empty when it was closed).
    QString CloseArchive(int mode = CloseNormal, bool updateTime = false);
    bool IsClosed() const { return !m_storage.IsOpen(); }
    bool IsReadOnly() const { return m_storage.IsReadOnly(); }
    QString GetArchivePath() const;

    ZipIndex GetEntryCount() const { return IsClosed() ? 0 : m_centralDir.GetCount(); }
    // Null when closed or the index is not valid.
    CZipFileHeader* GetEntryHeader(ZipIndex index) const;
    // A copy of the header of entry 0; false when closed or empty.
    bool GetEntryInfo(CZipFileHeader& header) const;
    // The index of the entry of that name, or kZipNoEntry.
    ZipIndex FindEntry(const QString& name);

    // 0, 8 or 12; refused while an entry is being written.
    bool SetCompressionMethod(quint16 method);
    quint16 GetCompressionMethod() const { return m_compressionMethod; }
    // 0, 1, 2, 3 or 255; refused while an entry is being written.
    bool SetEncryptionMethod(int method);
    int GetEncryptionMethod() const { return m_encryptionMethod; }
    // 0, 3, 6, 7, 11, 15 or 20; refused when closed or writing an entry.
    bool SetSystemCompatibility(int system);
    int GetSystemCompatibility() const { return m_systemCompatibility; }
    // Refused while an entry is open; empty clears it. The text becomes
    // bytes in UTF-8 for systems 3, 7 and 20, else in Windows-1252. Opening
    // and closing the archive clear it.
    bool SetPassword(const QString& password);
    // The password as text by the same rule: setting it again gives the
    // same bytes.
    QString GetPassword() const;
    bool WillEncrypt() const;
    // Ignored when closed or with an entry open; trailing separators go.
    void SetRootPath(const QString& path);
    const QString& GetRootPath() const { return m_rootPath; }

    // Registers a callback (or, null, removes it) for every callback type
    // that shares a bit with the mask. Callbacks are not owned.
    void SetCallback(CZipProgressCallback* callback, int mask);
    CZipProgressCallback* GetCallback(int type) const;

    bool IsCaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool caseSensitive) { m_caseSensitive = caseSensitive; }
    bool GetStoreAllTimes() const { return m_storeAllTimes; }
    void SetStoreAllTimes(bool store) { m_storeAllTimes = store; }
    bool GetAutoFlush() const { return m_autoFlush; }
    void SetAutoFlush(bool autoFlush) { m_autoFlush = autoFlush; }
    bool GetRemoveDriveLetter() const { return m_removeDriveLetter; }
    void SetRemoveDriveLetter(bool remove) { m_removeDriveLetter = remove; }
    const QString& GetTempPath() const { return m_tempPath; }
    void SetTempPath(const QString& path) { m_tempPath = path; }
    quint32 GetIgnoredChecks() const { return m_centralDir.GetIgnoredChecks(); }
    void SetIgnoredChecks(quint32 checks) { m_centralDir.SetIgnoredChecks(checks); }
    const CZipExtractLimits& GetExtractLimits() const { return m_limits; }
    void SetExtractLimits(const CZipExtractLimits& limits) { m_limits = limits; }

    // The entry name a file would get when added.
    QString PredictEntryName(const QString& filePath, bool fullPath,
                             int kind = KindByTrailingSeparator) const;
    // Where an entry is extracted; an unsafe name raises 201.
    QString BuildExtractPath(const QString& entryName, const QString& folder, bool fullPath,
                             const QString& newName = QString()) const;
    // Removes the last entry and cuts the file at its local header; without
    // force only when its compression was not effective.
    bool RemoveLastEntry(bool force = false);

    // Adding.
    bool AddFile(const QString& path, int level = -1, bool fullPath = true, int flags = 7,
                 int bufferSize = 65536);
    bool AddFileAs(const QString& path, const QString& entryName, int level = -1, int flags = 7,
                   int bufferSize = 65536);
    bool AddEntry(CZipAddRequest& request);
    bool OpenNewEntry(CZipFileHeader& header, int level = -1, ZipIndex replaceIndex = kZipNoEntry);
    bool WriteNewEntry(const void* data, quint32 count);
    bool CloseNewEntry(bool afterException = false);
    // Accepts an index of none; refuses an invalid one and any in a
    // segmented archive; the last entry is removed and the request becomes
    // an append. 201 when the entries do not fill the file end to end.
    bool CheckReplaceIndex(ZipIndex& index);
    // Copies entry 0 of another open archive as it is stored (encrypting it
    // on the way when it is not encrypted and this archive has a password),
    // appended or replacing an entry. False when either archive is closed or
    // has an entry open, or the source is empty.
    bool CopyEntryFrom(CZipArchive& source, ZipIndex replaceIndex = kZipNoEntry,
                       CZipProgressCallback* callback = nullptr);
    // Gives the entry at the storage's position (the one replaced, at index)
    // exactly needed bytes: the data after its room move up or down and the
    // offsets of the entries there with them.
    void MakeSpaceForReplace(ZipIndex index, quint64 needed, const QString& name);
    // Moves the archive bytes [start, end) up (towards the end) or down by
    // amount, in pieces of the buffer size, reporting each piece. 201 for
    // offsets past the signed 64-bit range or a move below the start, 206
    // when the callback stops it, 215 when the bytes moved do not add up.
    void MoveData(quint64 start, quint64 end, quint64 amount, CZipProgressCallback* callback, bool up,
                  bool lastReport);
    // Rewrites the local headers of renamed entries, moving the data after
    // them; true when none changed. 201 when the entries do not fill the
    // file end to end, 206 when the callback (type 0x200) stops it.
    bool CommitChanges() override;
    // 1: a rename is committed at once; 0: when the archive is closed.
    int GetCommitMode() const { return m_commitMode; }
    void SetCommitMode(int mode) { m_commitMode = mode == 0 ? 0 : 1; }

    // Extracting and reading.
    bool ExtractEntry(ZipIndex index, const QString& folder, bool fullPath = true,
                      const QString& newName = QString(), int flags = 0, int bufferSize = 65536);
    bool OpenEntryForReading(ZipIndex index);
    // Bytes delivered; 0 at the end or when no entry is being read.
    quint32 ReadEntry(void* buffer, quint32 count);
    // 1 done, -1 data left unread, 0 no entry was being read. A CRC that
    // does not match raises 202 once the entry is closed.
    int CloseEntryForReading(bool afterException = false);

    CZipStorage& GetStorage() { return m_storage; }
    CZipCentralDir& GetCentralDir() { return m_centralDir; }

    [[noreturn]] void ThrowError(int code, const QString& path = QString()) const;

protected:
    // Keeps the cryptograph when it serves the method, else makes one.
    virtual void CreateCryptograph(int encryptionMethod);
    virtual void CreateCompressor(quint16 method);

private:
    friend class CZipArchiveEditor;
    friend class CZipEntryReader;

    // CZipCentralDir::Owner
    CZipProgressCallback* GetProgressCallback(int type) override { return GetCallback(type); }
    bool CanModifyEntries() const override;
    bool CommitsImmediately() const override { return m_commitMode == 1; }
    void AutoFlush() override;

    void OpenCommon(int mode);
    // The archive's naming rules as they are set now.
    CZipEntryNames Names() const;
    // The part of an extraction path below the folder; 201 when unsafe.
    QString RelativeExtractPath(const QString& entryName, bool fullPath, const QString& newName) const;
    bool AddFolder(CZipAddRequest& request, CZipFileHeader& header);
    bool AddFileData(CZipAddRequest& request, CZipFileHeader& header, int level, bool check, bool lengthKnown,
                     quint64 length);
    void StopWhileAdding(bool complete, bool segmentedOrReplacing, CZipProgressCallback* callback);
    bool IsCompressionEffective(const CZipFileHeader& header) const;
    // Whether the local records and data of the entries follow each other
    // from the start of the archive to its directory (or end) exactly.
    bool EntriesTileTheFile();
    // Adding through a temporary archive: compressed there first, then
    // copied raw (replacing, or checking the compression of a segmented
    // archive).
    bool AddThroughTemporary(CZipAddRequest& request, CZipFileHeader& header, int level, bool check,
                             quint64 length);

    bool m_removeDriveLetter = true;
    std::map<int, CZipProgressCallback*> m_callbacks;
    CZipVolumeChangeCallback* m_splitCallback = nullptr;
    CZipVolumeChangeCallback* m_spanCallback = nullptr;
    bool m_caseSensitive = false;
    bool m_storeAllTimes = false;
    CZipStorage m_storage;
    CZipCentralDir m_centralDir;
    int m_entryState = 0;
    bool m_autoFlush = false;
    int m_commitMode = 1;
    QString m_rootPath;
    QString m_tempPath;
    int m_systemCompatibility = 0;
    CZipAutoBuffer m_password;
    std::unique_ptr<CZipCryptograph> m_cryptograph;
    std::unique_ptr<CZipCompressor> m_compressor;
    int m_encryptionMethod = 0;
    quint16 m_compressionMethod = 8;
    int m_bufferSize = 65536;
    CZipExtractLimits m_limits;
    // While an entry replaces another: the data bytes still planned (its
    // room holds no more) and where its room ends.
    bool m_replacing = false;
    quint64 m_replaceLeft = 0;
    quint64 m_replaceEnd = 0;
    quint64 m_extractedTotal = 0;
};
