#pragma once

#include "Zip/CZipExtraField.h"
#include "Zip/ZipDefinitions.h"

#include <QByteArray>
#include <QString>

class CZipCentralDir;
class CZipStorage;

// One entry of an archive: the values of its central and local headers, its
// name and comment (raw bytes as stored, and decoded text; either is made
// from the other when needed), its extra fields, times and attributes. Reads
// and writes the central header; its local header and data descriptor are
// written, patched after the data and checked against the central values by
// CZipLocalHeader, through the operations of the same names here.
// Headers belong to their central directory (CZipCentralDir).
//
// Names use "/" as the separator; a "\" in a stored name counts as one.
class CZipFileHeader
{
public:
    // Bits of the string state.
    enum StringState : quint32
    {
        UnicodePathRecord = 0x01,
        UnicodeCommentRecord = 0x02,
        Utf8Strings = 0x04,
        // Name or other local fields changed since the entry was written.
        Modified = 0x20,
    };
    // General purpose flag bits.
    enum Flag : quint16
    {
        FlagEncrypted = 0x0001,
        FlagLevelBits = 0x0006,
        FlagDataDescriptor = 0x0008,
        FlagUtf8 = 0x0800,
    };
    static constexpr quint8 kMadeByVersion = 46;
    static constexpr quint32 kMaxFieldLength = 65535;
    // The fixed part of a local header, and the version a Zip64 record needs.
    static constexpr quint32 kLocalFixedSize = 30;
    static constexpr quint16 kZip64Version = 45;

    CZipFileHeader() = default;
    CZipFileHeader(const CZipFileHeader& other) = default;
    CZipFileHeader& operator=(const CZipFileHeader& other) = default;
    virtual ~CZipFileHeader() = default;

    // Reads one central header (with its signature) from a block of
    // available bytes; consumed tells its length. False when the signature
    // is wrong, it passes the end of the block, an extra record is malformed
    // or a Zip64 value is missing.
    bool ReadCentral(const uchar* data, quint64 available, quint64& consumed);
    // Writes the central header and answers its length; a name, comment or
    // extra field longer than 65535 bytes raises 211.
    quint32 WriteCentral(CZipStorage& storage);
    // Sets the fields of a new entry before its local header is written.
    void PrepareForWriting(int level, bool segmented);
    // Writes the local header at the storage's position and records the
    // entry's offset; 211 as WriteCentral.
    void WriteLocal(CZipStorage& storage);
    // After the data: puts CRC-32 and the sizes into the local header (not
    // for entries with a data descriptor).
    void UpdateLocal(CZipStorage& storage);
    void WriteDataDescriptor(CZipStorage& storage);
    // The descriptor after the data matches CRC-32 and the sizes; true for
    // entries without one.
    bool CheckDataDescriptor(CZipStorage& storage) const;
    // Reads the local header and compares it with the central values, except
    // the checks in ignoredChecks (CZipCentralDir::Check); leaves the storage
    // at the entry's data.
    bool ReadLocal(CZipStorage& storage, quint32 ignoredChecks);

    // Sizes of the records as they will be written.
    quint32 GetLocalSize() const;
    quint32 GetCentralSize() const;
    quint32 GetDataDescriptorSize(bool withSignature = true) const;
    quint32 GetEncryptionOverhead() const;
    // The compressed size of the data alone (without the encryption overhead);
    // 0 when the compressed size is smaller than that.
    quint64 GetDataSize() const;
    static bool NeedsZip64(quint64 value) { return value >= 0xFFFFFFFFULL; }

    // Names and comments.
    QString GetFileName() const;
    // Leading separators are removed (a folder named only "/" keeps it). With
    // an owner the directory decides whether the name may change.
    bool SetFileName(const QString& name);
    QString GetComment() const;
    void SetComment(const QString& comment);
    const QByteArray& GetRawFileName() const { return m_rawName; }
    void SetRawFileName(const QByteArray& bytes);
    bool IsUtf8() const { return m_stringState & Utf8Strings; }
    quint32 GetStringState() const { return m_stringState; }
    // Brings the string state in line with the directory's string-store
    // settings: bit 0 Unicode records for non-ASCII texts, bit 1 UTF-8 texts.
    void UpdateStringState(quint32 settings);
    // Makes the raw forms from the decoded ones where they are missing.
    void EncodeStrings();

    // Times in seconds since 1970 (UTC); the DOS fields hold local time.
    qint64 GetModificationTime() const;
    // keep64: the time is also kept exact (written as an NTFS record);
    // otherwise the three exact times become 0.
    void SetModificationTime(qint64 time, bool keep64 = true);
    qint64 GetAccessTime() const { return m_accessTime; }
    qint64 GetCreationTime() const { return m_creationTime; }
    void SetAccessTime(qint64 time) { m_accessTime = time; }
    void SetCreationTime(qint64 time) { m_creationTime = time; }
    quint16 GetDosTime() const { return m_modTime; }
    quint16 GetDosDate() const { return m_modDate; }
    void SetDosDateTime(quint16 date, quint16 time)
    {
        m_modDate = date;
        m_modTime = time;
    }

    // Attributes as host attributes (ZipAttribute).
    quint32 GetSystemAttributes() const;
    // Raises 220 for a system without a conversion; false when an owner
    // refuses the change.
    bool SetSystemAttributes(quint32 attributes);
    bool IsDirectory() const { return GetSystemAttributes() & ZipAttribute::Directory; }
    int GetSystem() const { return m_system; }
    // Keeps the attributes' meaning: they are taken before and set again.
    void SetSystem(int system);
    quint32 GetExternalAttributes() const { return m_externalAttributes; }
    void SetExternalAttributes(quint32 attributes) { m_externalAttributes = attributes; }

    // Level from the flag bits: 0 stored; bits 1-2 both 1, 2 alone 2, 1
    // alone 9, neither -1.
    int GetCompressionLevel() const;
    quint16 GetMethod() const { return m_method; }
    void SetMethod(quint16 method) { m_method = method; }
    quint16 GetFlags() const { return m_flags; }
    quint16 GetVersionNeeded() const { return m_versionNeeded; }
    int GetVersionMadeBy() const { return (m_system << 8) | m_madeByVersion; }
    quint32 GetCrc32() const { return m_crc32; }
    void SetCrc32(quint32 crc) { m_crc32 = crc; }
    quint64 GetCompressedSize() const { return m_compressedSize; }
    void SetCompressedSize(quint64 size) { m_compressedSize = size; }
    quint64 GetUncompressedSize() const { return m_uncompressedSize; }
    void SetUncompressedSize(quint64 size) { m_uncompressedSize = size; }
    quint64 GetLocalCompressedSize() const { return m_localCompressedSize; }
    quint64 GetLocalUncompressedSize() const { return m_localUncompressedSize; }
    void SetLocalSizes(quint64 compressed, quint64 uncompressed)
    {
        m_localCompressedSize = compressed;
        m_localUncompressedSize = uncompressed;
    }
    quint64 GetOffset() const { return m_offset; }
    void SetOffset(quint64 offset) { m_offset = offset; }
    quint32 GetDiskStart() const { return m_diskStart; }
    quint32 GetLocalHeaderSize() const { return m_localHeaderSize; }
    int GetEncryptionMethod() const { return m_encryptionMethod; }
    void SetEncryptionMethod(int method) { m_encryptionMethod = quint8(method); }
    bool IsEncrypted() const { return m_encryptionMethod != ZipEncryption::None; }
    bool IsDataDescriptor() const { return m_flags & FlagDataDescriptor; }
    // Whether the sizes follow the data in a descriptor (flag bit 3).
    void SetDataDescriptor(bool descriptor)
    {
        m_flags = descriptor ? quint16(m_flags | FlagDataDescriptor) : quint16(m_flags & ~FlagDataDescriptor);
    }
    bool IsCrcIgnored() const { return m_noCrc; }
    void SetCrcIgnored(bool ignored) { m_noCrc = ignored; }
    bool IsModified() const { return m_stringState & Modified; }
    void SetModified(bool modified);
    // The directory this header belongs to, or null.
    CZipCentralDir* GetOwner() const { return m_owner; }
    void SetOwner(CZipCentralDir* owner) { m_owner = owner; }

    CZipExtraField& GetLocalExtraField() { return m_localExtra; }
    CZipExtraField& GetCentralExtraField() { return m_centralExtra; }
    const CZipExtraField& GetCentralExtraField() const { return m_centralExtra; }

private:
    friend class CZipCentralDir;
    friend class CZipLocalHeader;

    int GetNameCodePage() const;
    int GetCommentCodePage() const;
    QByteArray EncodedName() const;
    QByteArray EncodedComment() const;
    QByteArray UnicodeRecord(const QByteArray& raw, const QString& text) const;
    void AppendAesRecord(CZipExtraField& field) const;
    bool ReadAesRecord(const CZipExtraData& record);
    static void RemoveHandledRecords(CZipExtraField& field);

    quint8 m_madeByVersion = 0;
    quint8 m_system = 0;
    quint16 m_versionNeeded = 0;
    quint16 m_flags = 0;
    quint16 m_method = ZipMethod::Deflate;
    quint16 m_modTime = 0;
    quint16 m_modDate = 0;
    quint16 m_internalAttributes = 0;
    quint16 m_localNameSize = 0;
    quint32 m_crc32 = 0;
    quint32 m_diskStart = 0;
    quint32 m_externalAttributes = 0;
    quint32 m_localHeaderSize = 0;
    quint32 m_stringState = 0;
    quint8 m_encryptionMethod = ZipEncryption::None;
    bool m_noCrc = false;
    quint64 m_compressedSize = 0;
    quint64 m_uncompressedSize = 0;
    quint64 m_localCompressedSize = 0;
    quint64 m_localUncompressedSize = 0;
    quint64 m_offset = 0;
    qint64 m_modificationTime = 0;
    qint64 m_accessTime = 0;
    qint64 m_creationTime = 0;
    CZipExtraField m_localExtra;
    CZipExtraField m_centralExtra;
    CZipCentralDir* m_owner = nullptr;
    // The stored bytes (valid when m_hasRawName) and the decoded text
    // (valid when m_hasName); the one missing is made from the other.
    QByteArray m_rawName;
    mutable QString m_name;
    bool m_hasRawName = false;
    mutable bool m_hasName = false;
    QByteArray m_rawComment;
    mutable QString m_comment;
    bool m_hasRawComment = false;
    mutable bool m_hasComment = false;
};
