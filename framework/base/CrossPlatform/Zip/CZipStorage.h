#pragma once

#include "Zip/CZipAutoBuffer.h"
#include "Zip/CZipFile.h"
#include "Zip/CZipSplitNamesHandler.h"

#include <QString>

#include <memory>
#include <vector>

class CZipAbstractFile;
class CZipVolumeChangeCallback;

// The byte layer under an archive: reads and writes its file through a
// 65536-byte write buffer, finds the end record from the end of the file and
// keeps the archive's leading offset (bytes before the archive in its file,
// as in a self-extracting program). Positions given to and returned by
// Seek and GetPosition are archive offsets: the leading offset is added on
// the way to the file.
//
// An archive opened by path may lie on several volumes: a split archive
// (doc.z01, doc.z02 ... doc.zip, each of a fixed size), a binary-split one
// (doc.zip.001, doc.zip.002 ..., one byte stream cut into parts; its
// offsets count from the start of the first part) or a spanned one (one
// file per removable disk, asked for through a volume-change callback).
// While writing, blocks marked whole never straddle two volumes (except in
// a binary-split archive); reads go on into the following volumes.
//
// Failures raise CZipException; a read that ends early raises 201 with the
// file's path; volume handling raises 203, 204, 205, 208, 209, 215 and 217.
class CZipStorage
{
public:
    enum State : quint32
    {
        Opened = 0x01,
        ReadOnly = 0x02,
        // The storage opened the file itself and closes it.
        AutoClose = 0x04,
        Existing = 0x08,
        Segmented = 0x10,
        Split = 0x20,
        BinarySplit = 0x40,
        Spanned = 0x80,
    };

    static constexpr quint32 kWriteBufferSize = 65536;
    static constexpr quint32 kLocateBufferSize = 32768;
    // The largest comment and the end record.
    static constexpr quint32 kEndRecordSearchWindow = 65535 + 22;

    CZipStorage() = default;
    CZipStorage(const CZipStorage&) = delete;
    CZipStorage& operator=(const CZipStorage&) = delete;
    virtual ~CZipStorage();

    // Opens or creates the archive file by path (archive open modes of
    // ZipOpenMode). Creating a split or binary-split archive needs a volume
    // size (204) and starts the first volume with the split signature;
    // creating a spanned one needs the span callback (203) and a removable
    // drive (208). Opening a binary-split archive counts its parts: the path
    // names any of them.
    void Open(const QString& path, int mode, quint64 volumeSize = 0);
    // Uses a file the caller opened and keeps open. Create empties it (or,
    // with the append bit, goes to its end); open goes to its start. The
    // segmented bits are refused with 200.
    void Open(CZipAbstractFile& file, int mode);
    // finished: the buffered bytes reach the file and the file is flushed
    // (unless read-only); the last volume of a split archive being written
    // gets its final name (doc.zip), replacing a file of that name when
    // there is no callback. A file the storage opened is closed. Returns the
    // archive's path when asked. Everything is reset.
    QString Close(bool finished, bool wantPath);
    // After a segmented archive was written: reopens it as an existing one
    // (a plain archive when it ended on its first volume).
    void Reopen();

    // Not owned; set before a segmented archive is opened or created.
    void SetSplitCallback(CZipVolumeChangeCallback* callback) { m_splitCallback = callback; }
    void SetSpanCallback(CZipVolumeChangeCallback* callback) { m_spanCallback = callback; }

    // Copies into the write buffer; each full buffer goes to the file. In a
    // split or spanned archive a whole block goes to one volume.
    void Write(const void* data, quint32 count, bool whole);
    // The buffered bytes to the file.
    void Flush();
    // Drops the buffered bytes unwritten.
    void DiscardBuffer() { m_buffered = 0; }
    // Asks the file to put its data on the disk.
    void FlushFile();
    // Reads exactly count bytes or raises 201; 0 reads nothing. In a
    // segmented archive a read that is not whole (and any read of a
    // binary-split one) goes on into the following volumes.
    quint32 Read(void* buffer, quint32 count, bool whole);

    // File position + buffered bytes - leading offset (on volume 0); in a
    // binary-split archive plus the lengths of the earlier parts.
    quint64 GetPosition() const;
    // To an offset on the current volume (the leading offset is added on
    // volume 0; in a binary-split archive the offset counts from the first
    // part); a position past the end of the file raises 201.
    void Seek(quint64 offset);
    void SeekToEnd();
    // The file's length minus the leading offset.
    quint64 GetArchiveLength() const;
    // Cuts the file at an archive offset (buffered bytes are written first).
    void Truncate(quint64 offset);

    // The file position of the end record's signature, searched in the last
    // kEndRecordSearchWindow bytes (its last occurrence); all ones when not
    // there.
    quint64 LocateEndRecord();
    // After the end record was read: a volume other than 0 names a split
    // (or, on a removable drive, spanned) archive.
    void SetLastVolume(quint32 volume);

    // For reading: makes a volume the current file (217 when a split volume
    // does not exist and no callback supplies it).
    void ChangeVolume(quint32 volume);
    // For writing: closes the current volume and starts the next one able
    // to take bytesNeeded. 209 past volume 0xFFFFFFFD.
    void NextVolume(quint64 bytesNeeded);
    // Moves to a new volume until the current one has room for count bytes;
    // an empty split volume takes any block.
    void EnsureFreeSpace(quint64 count);
    // Room left on the current volume.
    quint64 GetFreeInVolume() const;
    // Bytes written to the current volume's file so far.
    quint64 GetWrittenInVolume() const { return m_written; }
    quint64 GetVolumeSize() const { return m_volumeSize; }
    quint32 GetLastVolume() const { return m_lastVolume; }
    // A new segmented archive converted to one plain volume: its data and
    // buffer are now length bytes long.
    void SetConvertedLength(quint64 written, quint32 buffered);

    quint64 GetLeadingOffset() const { return m_leadingOffset; }
    void SetLeadingOffset(quint64 offset) { m_leadingOffset = offset; }
    quint32 GetCurrentVolume() const { return m_currentVolume; }
    quint32 GetBuffered() const { return m_buffered; }
    char* GetBufferData() { return m_writeBuffer.GetBuffer(); }
    CZipAbstractFile* GetFile() const { return m_file; }
    QString GetFilePath() const;

    bool IsOpen() const { return m_state & Opened; }
    bool IsReadOnly() const { return m_state & ReadOnly; }
    bool IsExisting() const { return m_state & Existing; }
    bool IsSegmented() const { return m_state & Segmented; }
    bool IsBinarySplit() const { return m_state & BinarySplit; }
    bool IsSplit() const { return m_state & Split; }
    bool IsSpanned() const { return m_state & Spanned; }
    bool IsExistingSegmented() const { return IsSegmented() && IsExisting(); }
    bool IsNewSegmented() const { return IsSegmented() && !IsExisting(); }
    // The storage's own file is closed (it was opened by path and closed
    // since), or there is no file.
    bool IsOwnFileClosed() const;

    CZipFile& GetOwnFile() { return m_ownFile; }

    [[noreturn]] void ThrowError(int code) const;

protected:
    // Numbering goes on from this volume (a test reaches the end of the
    // numbers this way without making billions of files).
    void SetCurrentVolumeNumber(quint32 volume) { m_currentVolume = volume; }

private:
    void WriteOut(const char* data, quint32 count);
    void WriteBuffered(const char* data, quint32 count);
    void Reset();
    void SetUpNamesHandler(bool binary);
    // Asks the current callback (215 without one, 205 when it says no).
    void CallCallback(quint64 bytesNeeded, int reason, const QString& path);
    // The last volume of a split archive gets its final name.
    QString FinishLastVolume();
    // Closes the current volume file, first recording a binary part's length.
    void CloseVolumeFile();
    QString VolumeName(quint32 volume, bool existing) const;
    void OpenOwn(const QString& path, int flags);
    quint64 PartStart(quint32 part) const;

    CZipAbstractFile* m_file = nullptr;
    CZipFile m_ownFile;
    quint32 m_state = 0;
    quint32 m_currentVolume = ~quint32(0);
    CZipAutoBuffer m_writeBuffer;
    quint32 m_buffered = 0;
    quint64 m_leadingOffset = 0;

    QString m_archivePath;
    quint64 m_volumeSize = 0;
    quint32 m_lastVolume = 0;
    quint64 m_freeSpace = 0;
    quint64 m_written = 0;
    CZipVolumeChangeCallback* m_splitCallback = nullptr;
    CZipVolumeChangeCallback* m_spanCallback = nullptr;
    CZipVolumeChangeCallback* m_currentCallback = nullptr;
    std::unique_ptr<CZipSplitNamesHandler> m_namesHandler;
    // Lengths of the parts of a binary-split archive.
    std::vector<quint64> m_partSizes;
};
