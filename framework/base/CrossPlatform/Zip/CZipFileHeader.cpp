/*
 * Translates one zip entry between its central directory record and the fields the archive works
 * with, and derives names, sizes, times and attributes from them. ReadCentral fills the fields;
 * for a new entry PrepareForWriting resets them before the local header is written, and
 * WriteCentral stores the final values. Name and comment each exist as raw bytes and as text, with
 * flags telling which form is valid, and the missing one is made on demand. The Zip64, NTFS, AES
 * and Unicode records are turned into fields on reading and rebuilt on writing, so they do not
 * stay in the central extra field between the two.
 */
#include "Zip/CZipFileHeader.h"

#include "Zip/CZipAutoBuffer.h"
#include "Zip/CZipCentralDir.h"
#include "Zip/CZipCompatibility.h"
#include "Zip/CZipException.h"
#include "Zip/CZipLocalHeader.h"
#include "Zip/CZipStorage.h"
#include "Zip/CZipString.h"
#include "Zip/ZipOs.h"

#include "Platform/ZLocalTime.h"

#include "Zip/ZipDefinitions.h"

#include <QtEndian>

#include <ctime>
#include <zlib.h>

namespace {

using ZipBytes::Low32;
using ZipBytes::Put16;
using ZipBytes::Put32;
using ZipBytes::Put64;
using ZipBytes::U16;
using ZipBytes::U32;
using ZipBytes::U64;

constexpr quint32 kCentralFixedSize = 46;
// The format stores a version as ten times its number: 46 means 4.6, the one that brought bzip2.
constexpr quint16 kBzip2Version = 46;

quint32 Crc(const QByteArray& bytes)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

// The largest compressed size data of this size can take with the method.
quint64 CompressedBound(quint64 size, quint16 method, int level)
{
    if (method == ZipMethod::Stored || level == 0)
        return size;
    if (method == ZipMethod::Bzip2)
        return size + size / 100 + 600;
    // zlib's bound for stored blocks, the worst deflate can do.
    return size + (size >> 12) + (size >> 14) + (size >> 25) + 13 + 5 * (size / 16383 + 1);
}

// Lays out 4 reserved bytes, attribute 1, its size 24 and three 8-byte times: 32 bytes, the least
// that ReadCentral accepts.
QByteArray NtfsRecord(qint64 modification, qint64 access, qint64 creation)
{
    QByteArray data;
    Put32(data, 0);
    Put16(data, 1);
    Put16(data, 24);
    Put64(data, ZipOs::TimeToFileTime(modification));
    Put64(data, ZipOs::TimeToFileTime(access));
    Put64(data, ZipOs::TimeToFileTime(creation));
    return data;
}

qint64 NtfsTime(const uchar* p)
{
    qint64 time = 0;
    // 0 stands for no NTFS time, so a value that does not convert makes GetModificationTime fall
    // back to the DOS fields.
    return ZipOs::FileTimeToTime(U64(p), time) ? time : 0;
}

QString DecodeText(const QByteArray& raw, int codePage)
{
    QString text;
    // Latin-1 gives every byte a character, so bytes that do not fit the code page still yield a
    // name.
    if (ZipOs::BytesToText(raw.constData(), raw.size(), codePage, text) < 0)
        text = QString::fromLatin1(raw);
    return text;
}

QByteArray EncodeText(const QString& text, int codePage)
{
    CZipAutoBuffer bytes;
    const int count = ZipOs::TextToBytes(text, bytes, codePage);
    // A negative count means the text could not be converted and its UTF-8 bytes are used; zero is
    // an empty result.
    if (count <= 0)
        return count == 0 ? QByteArray() : text.toUtf8();
    return QByteArray(bytes.GetBuffer(), count);
}

} // namespace

// ---------------------------------------------------------------- reading

bool CZipFileHeader::ReadCentral(const uchar* data, quint64 available, quint64& consumed)
{
    // Drops the state of an earlier read, the Modified mark included. A return of false further
    // down leaves the fields partly overwritten, so the header must not be used then.
    m_stringState = 0;
    if (available < kCentralFixedSize || U32(data) != ZipSignature::Central)
        return false;
    const quint16 versionMadeBy = U16(data + 4);
    m_madeByVersion = quint8(versionMadeBy & 0xFF);
    // The high byte is the system that made the entry, the low byte the format version: 0x0314
    // gives system 3 and version 20.
    m_system = quint8(versionMadeBy >> 8);
    m_versionNeeded = U16(data + 6);
    m_flags = U16(data + 8);
    m_method = U16(data + 10);
    m_modTime = U16(data + 12);
    m_modDate = U16(data + 14);
    m_crc32 = U32(data + 16);
    m_compressedSize = U32(data + 20);
    m_uncompressedSize = U32(data + 24);
    const quint16 nameSize = U16(data + 28);
    const quint16 extraSize = U16(data + 30);
    const quint16 commentSize = U16(data + 32);
    m_diskStart = U16(data + 34);
    m_internalAttributes = U16(data + 36);
    m_externalAttributes = U32(data + 38);
    m_offset = U32(data + 42);
    // Provisional: the flag does not tell the kind of encryption, and ReadAesRecord replaces this
    // for an AES entry.
    m_encryptionMethod = (m_flags & FlagEncrypted) ? ZipEncryption::Standard : ZipEncryption::None;
    m_noCrc = false;
    m_modificationTime = m_accessTime = m_creationTime = 0;

    // Three 16-bit sizes plus 46 come to at most 196651, so the sum cannot overflow. Checking it
    // once covers the name, extra field and comment read below.
    const quint64 total = quint64(kCentralFixedSize) + nameSize + extraSize + commentSize;
    if (total > available)
        return false;
    const uchar* p = data + kCentralFixedSize;
    m_rawName = QByteArray(reinterpret_cast<const char*>(p), nameSize);
    m_hasRawName = true;
    m_name.clear();
    m_hasName = false;
    p += nameSize;
    if (!m_centralExtra.Read(p, extraSize))
        return false;
    p += extraSize;

    if (const CZipExtraData* ntfs = m_centralExtra.Find(CZipExtraField::Ntfs)) {
        const uchar* d = reinterpret_cast<const uchar*>(ntfs->data.constData());
        // The 32 bytes are the 8 before the times and three times of 8 bytes. A record with
        // another attribute first is ignored, not an error.
        if (ntfs->data.size() >= 32 && U16(d + 4) == 1 && U16(d + 6) == 24) {
            m_modificationTime = NtfsTime(d + 8);
            m_accessTime = NtfsTime(d + 16);
            m_creationTime = NtfsTime(d + 24);
        }
    }
    if (m_flags & FlagUtf8)
        m_stringState |= Utf8Strings;

    if (const CZipExtraData* path = m_centralExtra.Find(CZipExtraField::UnicodePath)) {
        if (path->data.size() >= 5 && uchar(path->data.at(0)) == 1) {
            // Set even when the CRC below does not match, so that WriteCentral makes the record
            // anew from the current name.
            m_stringState |= UnicodePathRecord;
            const quint32 crc = U32(reinterpret_cast<const uchar*>(path->data.constData()) + 1);
            // The record holds the CRC of the raw name it was made for. If another program renamed
            // the entry and left the record behind, the CRC differs and the raw name is used.
            if (path->data.size() > 5 && crc == Crc(m_rawName)) {
                const QByteArray text = path->data.mid(5);
                // With UTF-8 strings the record's bytes are already in the entry's code page and
                // replace the raw name. Otherwise they become the text, and the raw form is
                // encoded again when it is asked for.
                if (m_stringState & Utf8Strings) {
                    m_rawName = text;
                } else {
                    m_name = QString::fromUtf8(text);
                    CZipString::NormalizeSeparators(m_name);
                    m_hasName = true;
                    m_rawName.clear();
                    m_hasRawName = false;
                }
            }
        }
    }

    if (const CZipExtraData* zip64 = m_centralExtra.Find(CZipExtraField::Zip64)) {
        const uchar* d = reinterpret_cast<const uchar*>(zip64->data.constData());
        const int size = zip64->data.size();
        int at = 0;
        // The record holds just the values whose 32-bit field is at its maximum, packed in the
        // order of the calls below. If the offset alone is at 0xFFFFFFFF, it is found at byte 0,
        // not at byte 16; changing the order of the calls would mix the values up.
        auto take64 = [&](quint64& value) {
            if (value != 0xFFFFFFFFULL)
                return true;
            if (size - at < 8)
                return false;
            value = U64(d + at);
            at += 8;
            return true;
        };
        if (!take64(m_uncompressedSize) || !take64(m_compressedSize) || !take64(m_offset))
            return false;
        // The disk number comes last and takes 4 bytes; its 16-bit field marks it with 0xFFFF.
        if (m_diskStart == 0xFFFF) {
            if (size - at < 4)
                return false;
            m_diskStart = U32(d + at);
        }
    } else if (m_uncompressedSize == 0xFFFFFFFFULL || m_compressedSize == 0xFFFFFFFFULL) {
        // Values at their 32-bit maximum without a Zip64 record are taken as
        // they are, as other readers do.
    }

    if (m_method == ZipMethod::Aes && IsEncrypted()) {
        if (const CZipExtraData* aes = m_centralExtra.Find(CZipExtraField::Aes)) {
            if (!ReadAesRecord(*aes))
                return false;
        }
    }

    m_rawComment = QByteArray(reinterpret_cast<const char*>(p), commentSize);
    m_hasRawComment = true;
    m_comment.clear();
    m_hasComment = false;
    // Handled like the path record, with the CRC taken over the raw comment, which therefore has
    // to be read first.
    if (const CZipExtraData* comment = m_centralExtra.Find(CZipExtraField::UnicodeComment)) {
        if (comment->data.size() >= 5 && uchar(comment->data.at(0)) == 1) {
            m_stringState |= UnicodeCommentRecord;
            const quint32 crc = U32(reinterpret_cast<const uchar*>(comment->data.constData()) + 1);
            if (comment->data.size() > 5 && crc == Crc(m_rawComment)) {
                const QByteArray text = comment->data.mid(5);
                if (m_stringState & Utf8Strings) {
                    m_rawComment = text;
                } else {
                    m_comment = QString::fromUtf8(text);
                    m_hasComment = true;
                    m_rawComment.clear();
                    m_hasRawComment = false;
                }
            }
        }
    }
    // Done last, as the lookups above need these records; WriteCentral makes them again from the
    // fields.
    RemoveHandledRecords(m_centralExtra);
    // Set on success alone. A name of 9 bytes, no extra field and a comment of 5 give 46 + 14 =
    // 60, where the next record starts.
    consumed = total;
    return true;
}

bool CZipFileHeader::ReadAesRecord(const CZipExtraData& record)
{
    // The record needs 7 bytes: version 2, vendor 2, strength 1 and the real method 2.
    if (record.data.size() <= 6)
        return false;
    const uchar* d = reinterpret_cast<const uchar*>(record.data.constData());
    const quint16 vendorVersion = U16(d);
    const quint16 vendorId = U16(d + 2);
    const quint8 strength = d[4];
    // 0x4541 is "AE" read as a little-endian number, the two letters AppendAesRecord writes.
    if ((vendorVersion != 1 && vendorVersion != 2) || vendorId != 0x4541 || strength < 1 || strength > 3)
        return false;
    // The strength is taken over as the encryption method and written back unchanged, so the AES
    // values of ZipEncryption have to stay equal to the record's 1 to 3.
    m_encryptionMethod = strength;
    // Replaces ZipMethod::Aes, which just marks the entry, by the method its data was compressed
    // with.
    m_method = U16(d + 5);
    // Version 2 entries carry no CRC and rely on the authentication code; WriteCentral stores 0
    // for them.
    m_noCrc = vendorVersion == 2;
    return true;
}

void CZipFileHeader::RemoveHandledRecords(CZipExtraField& field)
{
    field.RemoveInternalHeaders();
}

// ---------------------------------------------------------------- names

int CZipFileHeader::GetNameCodePage() const
{
    return (m_stringState & Utf8Strings) ? ZipCodePage::Utf8 : CZipCompatibility::GetNameCodePage(m_system);
}

int CZipFileHeader::GetCommentCodePage() const
{
    return (m_stringState & Utf8Strings) ? ZipCodePage::Utf8
                                         : CZipCompatibility::GetCommentCodePage(m_system);
}

QString CZipFileHeader::GetFileName() const
{
    // Decoded at the first call and kept. The code page comes from m_stringState and m_system as
    // they are at that moment, so a change to either must come after the decoding if the old bytes
    // are to be read correctly.
    if (!m_hasName) {
        m_name = DecodeText(m_rawName, GetNameCodePage());
        CZipString::NormalizeSeparators(m_name);
        m_hasName = true;
    }
    return m_name;
}

QByteArray CZipFileHeader::EncodedName() const
{
    if (m_hasRawName)
        return m_rawName;
    // Encoded afresh at each call while the raw form is missing; EncodeStrings is what stores the
    // result.
    return EncodeText(m_name, GetNameCodePage());
}

QString CZipFileHeader::GetComment() const
{
    if (!m_hasComment) {
        m_comment = DecodeText(m_rawComment, GetCommentCodePage());
        m_hasComment = true;
    }
    return m_comment;
}

QByteArray CZipFileHeader::EncodedComment() const
{
    if (m_hasRawComment)
        return m_rawComment;
    return EncodeText(m_comment, GetCommentCodePage());
}

void CZipFileHeader::SetComment(const QString& comment)
{
    m_comment = comment;
    m_hasComment = true;
    m_rawComment.clear();
    m_hasRawComment = false;
}

void CZipFileHeader::SetRawFileName(const QByteArray& bytes)
{
    m_rawName = bytes;
    m_hasRawName = true;
    // The text is dropped and will be decoded from the new bytes at the next GetFileName.
    m_name.clear();
    m_hasName = false;
}

void CZipFileHeader::EncodeStrings()
{
    // Forms that are already valid are kept, so names read from an archive go back byte for byte
    // unless something changed them.
    if (!m_hasRawName) {
        m_rawName = EncodedName();
        m_hasRawName = true;
    }
    if (!m_hasRawComment) {
        m_rawComment = EncodedComment();
        m_hasRawComment = true;
    }
}

void CZipFileHeader::UpdateStringState(quint32 settings)
{
    // Both texts are fetched before the state changes. Decoding picks its code page from the
    // state, so raw bytes decoded afterwards could be read in the wrong one.
    const QString name = GetFileName();
    const QString comment = GetComment();
    const quint32 before = m_stringState;
    quint32 state = m_stringState & ~(UnicodePathRecord | UnicodeCommentRecord | Utf8Strings);
    if (settings & 0x2)
        state |= Utf8Strings;
    if ((settings & 0x1) && !CZipString::IsAscii(name))
        state |= UnicodePathRecord;
    // A UTF-8 comment needs no record of its own. With settings 0x3 and a non-ASCII name and
    // comment, the state gets UTF-8 and the path record, but not the comment record.
    if ((settings & 0x1) && !(state & Utf8Strings) && !CZipString::IsAscii(comment))
        state |= UnicodeCommentRecord;
    m_stringState = state;
    // Clearing the raw forms loses nothing, as both texts were decoded at the top.
    if ((before & Utf8Strings) != (state & Utf8Strings)) {
        // The code page changed: the raw forms are made again when written.
        m_rawName.clear();
        m_hasRawName = false;
        m_rawComment.clear();
        m_hasRawComment = false;
    }
}

bool CZipFileHeader::SetFileName(const QString& name)
{
    QString newName = name;
    // A folder named by a single separator keeps it; trimming would leave an empty name.
    const bool folderRoot = newName.size() == 1 && CZipString::IsSeparator(newName.front()) && IsDirectory();
    if (!folderRoot)
        CZipString::TrimLeftSeparators(newName);
    CZipString::NormalizeSeparators(newName);
    // Without an owning archive there are no settings to apply and nobody to tell, so the name is
    // just replaced.
    if (!m_owner) {
        m_name = newName;
        m_hasName = true;
        m_rawName.clear();
        m_hasRawName = false;
        return true;
    }
    // Inside an archive a folder's name ends with a separator and a file's does not, so a folder
    // renamed to "docs" is compared and stored as "docs/".
    QString compared = newName;
    if (IsDirectory())
        CZipString::AppendSeparator(compared);
    else
        CZipString::TrimRightSeparators(compared);
    // Kept to undo the rename if it turns out to change nothing or the owner refuses it.
    const quint32 stateBefore = m_stringState;
    const QString oldName = GetFileName();
    const QByteArray oldRaw = m_rawName;
    const bool oldHasRaw = m_hasRawName;
    m_name = compared;
    m_hasName = true;
    m_rawName.clear();
    m_hasRawName = false;
    UpdateStringState(m_owner->GetStringStoreSettings());
    // Same name and same way of storing it: the old raw bytes come back and the entry is not
    // marked as changed.
    if (m_stringState == stateBefore && CZipString::CompareExact(compared, oldName) == 0) {
        m_name = oldName;
        m_rawName = oldRaw;
        m_hasRawName = oldHasRaw;
        return true;
    }
    // Marked changed first, so that committing at once sees the change.
    SetModified(true);
    if (!m_owner->OnEntryRenamed(this)) {
        m_name = oldName;
        m_rawName = oldRaw;
        m_hasRawName = oldHasRaw;
        // Also takes back the Modified mark if it was not set before. The comment needs no
        // restoring: should UpdateStringState have dropped its raw form, its text is still held.
        m_stringState = stateBefore;
        return false;
    }
    return true;
}

void CZipFileHeader::SetModified(bool modified)
{
    if (modified)
        m_stringState |= Modified;
    else
        m_stringState &= ~quint32(Modified);
}

QByteArray CZipFileHeader::UnicodeRecord(const QByteArray& raw, const QString& text) const
{
    // Version 1, the CRC of the raw form and the UTF-8 text. The CRC ties the record to the exact
    // bytes stored in the header, so raw must be what is written there.
    QByteArray data;
    data.append(char(1));
    Put32(data, Crc(raw));
    data.append(text.toUtf8());
    return data;
}

// ---------------------------------------------------------------- sizes

quint32 CZipFileHeader::GetEncryptionOverhead() const
{
    // Bytes that encryption adds to the compressed data. Standard has a 12-byte header; AES has a
    // salt of 8, 12 or 16 bytes, 2 bytes to check the password and a 10-byte authentication code,
    // so 8 + 2 + 10 = 20 for the shortest key.
    switch (m_encryptionMethod) {
    case ZipEncryption::Standard:
        return 12;
    case ZipEncryption::Aes128:
        return 20;
    case ZipEncryption::Aes192:
        return 24;
    case ZipEncryption::Aes256:
        return 28;
    default:
        return 0;
    }
}

quint64 CZipFileHeader::GetDataSize() const
{
    const quint32 overhead = GetEncryptionOverhead();
    // A damaged entry smaller than its overhead gives 0 instead of wrapping round to a huge size.
    return m_compressedSize >= overhead ? m_compressedSize - overhead : 0;
}

quint32 CZipFileHeader::GetLocalSize() const
{
    quint32 size = kLocalFixedSize + quint32(EncodedName().size()) + m_localExtra.GetTotalSize();
    // Tag and size take 4 bytes, version and CRC 5, then comes the UTF-8 name, as UnicodeRecord
    // builds it.
    if (m_stringState & UnicodePathRecord)
        size += 4 + 5 + quint32(GetFileName().toUtf8().size());
    // The AES record: 4 bytes of tag and size and 7 of data.
    if (m_encryptionMethod >= ZipEncryption::Aes128 && m_encryptionMethod <= ZipEncryption::Aes256)
        size += 11;
    return size;
}

quint32 CZipFileHeader::GetCentralSize() const
{
    quint32 size = kCentralFixedSize + quint32(EncodedName().size()) + quint32(EncodedComment().size()) +
                   m_centralExtra.GetTotalSize();
    if (m_stringState & UnicodePathRecord)
        size += 4 + 5 + quint32(GetFileName().toUtf8().size());
    if (m_stringState & UnicodeCommentRecord)
        size += 4 + 5 + quint32(GetComment().toUtf8().size());
    if (m_encryptionMethod >= ZipEncryption::Aes128 && m_encryptionMethod <= ZipEncryption::Aes256)
        size += 11;
    // Follows the conditions WriteCentral uses for its Zip64 record, so change both together. An
    // entry of 5 GiB compressed to 1 GiB, at a small offset on disk 0, adds 4 + 8 = 12 bytes.
    quint32 zip64 = 0;
    zip64 += NeedsZip64(m_uncompressedSize) ? 8 : 0;
    zip64 += NeedsZip64(m_compressedSize) ? 8 : 0;
    zip64 += NeedsZip64(m_offset) ? 8 : 0;
    zip64 += m_diskStart > 0xFFFE ? 4 : 0;
    if (zip64 > 0)
        size += 4 + zip64;
    return size;
}

quint32 CZipFileHeader::GetDataDescriptorSize(bool withSignature) const
{
    if (!IsDataDescriptor())
        return 0;
    // The CRC and two sizes take 4 + 4 + 4 = 12 bytes, or 4 + 8 + 8 = 20 if either size needs
    // Zip64. The two sizes share one width.
    const bool wide = NeedsZip64(m_compressedSize) || NeedsZip64(m_uncompressedSize);
    return (wide ? 20 : 12) + (withSignature ? 4 : 0);
}

int CZipFileHeader::GetCompressionLevel() const
{
    if (m_method == ZipMethod::Stored)
        return 0;
    // The flags hold just a class of levels, so the exact level is lost: PrepareForWriting stores
    // 8 and 9 alike and both come back as 9, while 3 to 7 come back as -1, zlib's default.
    switch (m_flags & FlagLevelBits) {
    case 6:
        return 1;
    case 4:
        return 2;
    case 2:
        return 9;
    default:
        return -1;
    }
}

// ---------------------------------------------------------------- writing

void CZipFileHeader::AppendAesRecord(CZipExtraField& field) const
{
    QByteArray data;
    Put16(data, m_noCrc ? 2 : 1);
    data.append("AE", 2);
    data.append(char(m_encryptionMethod));
    Put16(data, m_method);
    field.Append(CZipExtraField::Aes, data);
}

quint32 CZipFileHeader::WriteCentral(CZipStorage& storage)
{
    // Keeps a record from being added twice if one of these tags is already in the field.
    RemoveHandledRecords(m_centralExtra);
    if (m_modificationTime != 0 || m_accessTime != 0 || m_creationTime != 0)
        m_centralExtra.Append(CZipExtraField::Ntfs,
                              NtfsRecord(m_modificationTime, m_accessTime, m_creationTime));
    const bool zip64Uncompressed = NeedsZip64(m_uncompressedSize);
    const bool zip64Compressed = NeedsZip64(m_compressedSize);
    const bool zip64Offset = NeedsZip64(m_offset);
    const bool zip64Disk = m_diskStart > 0xFFFE;
    // Holds just the values that do not fit their own fields, in the order in which ReadCentral
    // takes them out.
    if (zip64Uncompressed || zip64Compressed || zip64Offset || zip64Disk) {
        QByteArray data;
        if (zip64Uncompressed)
            Put64(data, m_uncompressedSize);
        if (zip64Compressed)
            Put64(data, m_compressedSize);
        if (zip64Offset)
            Put64(data, m_offset);
        if (zip64Disk)
            Put32(data, m_diskStart);
        m_centralExtra.Append(CZipExtraField::Zip64, data);
        // Raised before the fixed part is put together below, which stores this version.
        if (m_versionNeeded < kZip64Version)
            m_versionNeeded = kZip64Version;
    }
    const bool aes =
        m_encryptionMethod >= ZipEncryption::Aes128 && m_encryptionMethod <= ZipEncryption::Aes256;
    if (aes)
        AppendAesRecord(m_centralExtra);
    // Has to come before the Unicode records, whose CRCs are taken over the raw forms, and before
    // the lengths are checked.
    EncodeStrings();
    if (m_stringState & UnicodePathRecord)
        m_centralExtra.Append(CZipExtraField::UnicodePath, UnicodeRecord(m_rawName, GetFileName()));
    if (m_stringState & UnicodeCommentRecord)
        m_centralExtra.Append(CZipExtraField::UnicodeComment, UnicodeRecord(m_rawComment, GetComment()));

    const quint32 extraSize = m_centralExtra.GetTotalSize();
    // The header stores these three lengths in 16 bits. The extra field is measured after the
    // records made here were added, so one that fitted when it was read may be too long now.
    if (quint32(m_rawName.size()) > kMaxFieldLength || quint32(m_rawComment.size()) > kMaxFieldLength ||
        extraSize > kMaxFieldLength) {
        // Leaves the field as it was between operations, so the header stays usable after the
        // error.
        RemoveHandledRecords(m_centralExtra);
        storage.ThrowError(CZipException::TooLongData);
    }

    QByteArray block;
    block.reserve(int(kCentralFixedSize + m_rawName.size() + extraSize + m_rawComment.size()));
    Put32(block, ZipSignature::Central);
    Put16(block, quint16((m_system << 8) | m_madeByVersion));
    Put16(block, m_versionNeeded);
    Put16(block, m_flags);
    // An AES entry shows ZipMethod::Aes here; its real method is in the AES record.
    Put16(block, aes ? ZipMethod::Aes : m_method);
    Put16(block, m_modTime);
    Put16(block, m_modDate);
    Put32(block, m_noCrc ? 0 : m_crc32);
    Put32(block, Low32(m_compressedSize));
    Put32(block, Low32(m_uncompressedSize));
    Put16(block, quint16(m_rawName.size()));
    Put16(block, quint16(extraSize));
    Put16(block, quint16(m_rawComment.size()));
    // 0xFFFF sends the reader to the Zip64 record for the disk number.
    Put16(block, zip64Disk ? 0xFFFF : quint16(m_diskStart));
    Put16(block, m_internalAttributes);
    Put32(block, m_externalAttributes);
    Put32(block, Low32(m_offset));
    block.append(m_rawName);
    m_centralExtra.Write(block);
    block.append(m_rawComment);
    // The records are already copied into the block, so they are removed before the write, which
    // leaves the field in order even if the write raises.
    RemoveHandledRecords(m_centralExtra);
    storage.Write(block.constData(), quint32(block.size()), true);
    return quint32(block.size());
}

void CZipFileHeader::PrepareForWriting(int level, bool segmented)
{
    m_internalAttributes = 0;
    m_madeByVersion = kMadeByVersion;
    // CRC and sizes are not known before the data is written; they start at 0 here.
    m_crc32 = 0;
    m_compressedSize = 0;
    m_uncompressedSize = 0;
    m_flags = 0;
    if (m_method == ZipMethod::Deflate) {
        switch (level) {
        case 1:
            m_flags |= 6;
            break;
        case 2:
            m_flags |= 4;
            break;
        case 8:
        case 9:
            m_flags |= 2;
            break;
        default:
            break;
        }
    }
    // With a data descriptor the CRC and sizes follow the data, so the local header can go out
    // without them and need not be written over later.
    if (segmented || m_encryptionMethod == ZipEncryption::Standard)
        m_flags |= FlagDataDescriptor;
    if (IsEncrypted())
        m_flags |= FlagEncrypted;
    // Adds to the value already there, so this method must run once for each time
    // m_localCompressedSize is set; a second run would count the overhead again, 28 bytes with
    // AES-256.
    m_localCompressedSize += GetEncryptionOverhead();

    if (m_method == ZipMethod::Bzip2)
        m_versionNeeded = kBzip2Version;
    // A record left from an earlier write would hold old sizes.
    m_localExtra.Remove(CZipExtraField::Zip64);
    // An entry that may reach 4 GiB gets its local Zip64 record now: the
    // local header cannot grow once the data follow it.
    const quint64 bound = CompressedBound(m_localUncompressedSize, m_method, level) + GetEncryptionOverhead();
    // The bound matters for data that grows: 4260000000 bytes fit in 32 bits, but with bzip2 the
    // bound is 4302600600, which does not, so the record is made. Entries with a data descriptor
    // keep their sizes there and are left out.
    if (!IsDataDescriptor() &&
        (NeedsZip64(m_localUncompressedSize) || NeedsZip64(m_localCompressedSize) || NeedsZip64(bound))) {
        QByteArray data;
        Put64(data, m_localUncompressedSize);
        Put64(data, m_localCompressedSize);
        m_localExtra.Append(CZipExtraField::Zip64, data);
        if (m_versionNeeded < kZip64Version)
            m_versionNeeded = kZip64Version;
    }
    // Versions 1.0 for a folder and 2.0 for a file; a version set earlier is kept, even a lower
    // one.
    if (m_versionNeeded == 0)
        m_versionNeeded = IsDirectory() ? 10 : 20;
}

void CZipFileHeader::WriteLocal(CZipStorage& storage)
{
    CZipLocalHeader(*this).Write(storage);
}

void CZipFileHeader::UpdateLocal(CZipStorage& storage)
{
    CZipLocalHeader(*this).Update(storage);
}

void CZipFileHeader::WriteDataDescriptor(CZipStorage& storage)
{
    CZipLocalHeader(*this).WriteDataDescriptor(storage);
}

bool CZipFileHeader::CheckDataDescriptor(CZipStorage& storage) const
{
    return CZipLocalHeader::CheckDataDescriptor(*this, storage);
}

bool CZipFileHeader::ReadLocal(CZipStorage& storage, quint32 ignoredChecks)
{
    return CZipLocalHeader(*this).Read(storage, ignoredChecks);
}

// ---------------------------------------------------------------- times

qint64 CZipFileHeader::GetModificationTime() const
{
    // The NTFS time wins where there is one, as the DOS fields know just local time in steps of
    // two seconds.
    if (m_modificationTime != 0)
        return m_modificationTime;
    std::tm fields{};
    // Seconds are in bits 0-4, halved, minutes in bits 5-10, hours in bits 11-15: 0x7D1C gives 28
    // * 2 = 56 seconds, 40 minutes and 15 hours.
    fields.tm_sec = (m_modTime & 0x1F) * 2;
    fields.tm_min = (m_modTime >> 5) & 0x3F;
    fields.tm_hour = m_modTime >> 11;
    fields.tm_mday = m_modDate & 0x1F;
    // tm counts months from 0 and years from 1900, the DOS date months from 1 and years from 1980.
    // A date of 0 is not refused: mktime turns month -1 and day 0 into 30 November 1979.
    fields.tm_mon = ((m_modDate >> 5) & 0xF) - 1;
    fields.tm_year = (m_modDate >> 9) + 80;
    // Lets mktime find out whether summer time was in force on that date.
    fields.tm_isdst = -1;
    const time_t time = std::mktime(&fields);
    return time == time_t(-1) ? 0 : qint64(time);
}

void CZipFileHeader::SetModificationTime(qint64 time, bool keep64)
{
    if (keep64) {
        m_modificationTime = time;
    } else {
        // With the 64-bit times cleared, WriteCentral makes no NTFS record and GetModificationTime
        // reads the DOS fields set below.
        m_modificationTime = m_accessTime = m_creationTime = 0;
    }
    ZLocalDateTime local;
    if (!ZLocalTime::Instance().ToLocal(time, local)) {
        m_modDate = (1 << 5) | 1; // 1980-01-01
        m_modTime = 0;
        return;
    }
    // The year has 7 bits, for 1980 to 2107. An earlier year is stored as 1980 with its month and
    // day kept.
    const int year = local.year > 1980 ? ((local.year - 1980) & 0x7F) : 0;
    // 15 March 2024 gives 15 + 3 * 32 + 44 * 512 = 22639.
    m_modDate = quint16(local.day + local.month * 32 + year * 512);
    // Odd seconds are rounded down: 57 is stored as 28 and read back as 56.
    m_modTime = quint16(local.hour * 2048 + local.minute * 32 + local.second / 2);
}

// ---------------------------------------------------------------- attributes

quint32 CZipFileHeader::GetSystemAttributes() const
{
    const QString name = GetFileName();
    const bool folderName = CZipString::EndsWithSeparator(name);
    quint32 attributes = CZipCompatibility::ToHostAttributes(m_externalAttributes, m_system, folderName);
    // Some archives mark a folder by its name alone. A trailing separator is trusted just for an
    // entry without data from a known system.
    if (CZipCompatibility::IsKnownSystem(m_system) && m_compressedSize == 0 &&
        !(attributes & ZipAttribute::Directory) && folderName)
        attributes |= ZipAttribute::Directory;
    return attributes;
}

bool CZipFileHeader::SetSystemAttributes(quint32 attributes)
{
    quint32 external = 0;
    if (!CZipCompatibility::FromHostAttributes(attributes, m_system, external))
        CZipException::Throw(CZipException::PlatformNotSupported);
    // The owner is asked before anything changes, and a refusal leaves the attributes as they
    // were. Setting an equal value does not ask, so it is no modification.
    if (external != m_externalAttributes && m_owner && !m_owner->BeginModification())
        return false;
    m_externalAttributes = external;
    return true;
}

void CZipFileHeader::SetSystem(int system)
{
    // Read before m_system changes, because the stored value is interpreted by the system; it is
    // then converted again for the new one.
    const quint32 attributes = GetSystemAttributes();
    m_system = quint8(system);
    SetSystemAttributes(attributes);
}
