#pragma once

#include "Zip/CZipAutoBuffer.h"
#include "Zip/CZipFile.h"

#include <QString>

class CZipAbstractFile;

// The byte layer under an archive: reads and writes its file through a
// 65536-byte write buffer, finds the end record from the end of the file and
// keeps the archive's leading offset (bytes before the archive in its file,
// as in a self-extracting program). Positions given to and returned by
// Seek and GetPosition are archive offsets: the leading offset is added on
// the way to the file.
//
// One storage holds one volume: the archive in one file. Failures raise
// CZipException; a read that ends early raises 201 with the file's path.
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
    virtual ~CZipStorage() = default;

    // Opens or creates the archive file by path (archive open modes of
    // ZipOpenMode; the segmented bits are refused with 200).
    void Open(const QString& path, int mode);
    // Uses a file the caller opened and keeps open. Create empties it (or,
    // with the append bit, goes to its end); open goes to its start.
    void Open(CZipAbstractFile& file, int mode);
    // finished: the buffered bytes reach the file and the file is flushed
    // (unless read-only). A file the storage opened is closed. Returns the
    // file's path when asked. Everything is reset.
    QString Close(bool finished, bool wantPath);

    // Copies into the write buffer; each full buffer goes to the file.
    void Write(const void* data, quint32 count, bool whole);
    // The buffered bytes to the file.
    void Flush();
    // Drops the buffered bytes unwritten.
    void DiscardBuffer() { m_buffered = 0; }
    // Asks the file to put its data on the disk.
    void FlushFile();
    // Reads exactly count bytes or raises 201; 0 reads nothing.
    quint32 Read(void* buffer, quint32 count, bool whole);

    // File position + buffered bytes - leading offset.
    quint64 GetPosition() const;
    // To an archive offset (the leading offset is added); a position past
    // the end of the file raises 201.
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
    // After the end record was read: a volume other than 0 names a segmented
    // archive, which this storage cannot read (201).
    void SetLastVolume(quint32 volume);

    quint64 GetLeadingOffset() const { return m_leadingOffset; }
    void SetLeadingOffset(quint64 offset) { m_leadingOffset = offset; }
    quint32 GetCurrentVolume() const { return m_currentVolume; }
    quint32 GetBuffered() const { return m_buffered; }
    CZipAbstractFile* GetFile() const { return m_file; }
    QString GetFilePath() const;

    bool IsOpen() const { return m_state & Opened; }
    bool IsReadOnly() const { return m_state & ReadOnly; }
    bool IsExisting() const { return m_state & Existing; }
    bool IsSegmented() const { return m_state & Segmented; }
    bool IsBinarySplit() const { return m_state & BinarySplit; }
    bool IsExistingSegmented() const { return IsSegmented() && IsExisting(); }
    bool IsNewSegmented() const { return IsSegmented() && !IsExisting(); }
    // The storage's own file is closed (it was opened by path and closed
    // since), or there is no file.
    bool IsOwnFileClosed() const;

    [[noreturn]] void ThrowError(int code) const;

private:
    void WriteOut(const char* data, quint32 count);
    void Reset();

    CZipAbstractFile* m_file = nullptr;
    CZipFile m_ownFile;
    quint32 m_state = 0;
    quint32 m_currentVolume = ~quint32(0);
    CZipAutoBuffer m_writeBuffer;
    quint32 m_buffered = 0;
    quint64 m_leadingOffset = 0;
};
