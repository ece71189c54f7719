// The local header and data descriptor of an entry, on the archive's storage.
#include "Zip/CZipLocalHeader.h"

#include "Zip/CZipCentralDir.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipStorage.h"
#include "Zip/ZipDefinitions.h"

namespace {

using ZipBytes::Low32;
using ZipBytes::Put16;
using ZipBytes::Put32;
using ZipBytes::Put64;
using ZipBytes::U16;
using ZipBytes::U32;
using ZipBytes::U64;

} // namespace

// Builds the header as one block. The Unicode path and AES records are in the local extra field
// only while it is written, whereas a Zip64 record stays because Update patches it. This call also
// sets the offset and name length that Update needs, so it comes first.
void CZipLocalHeader::Write(CZipStorage& storage)
{
    // Old copies go before new ones are appended, or the header would hold duplicates. A Unicode
    // comment record is not added again here.
    m_header.m_localExtra.Remove(CZipExtraField::UnicodePath);
    m_header.m_localExtra.Remove(CZipExtraField::UnicodeComment);
    m_header.m_localExtra.Remove(CZipExtraField::Aes);
    const bool hasZip64 = m_header.m_localExtra.Find(CZipExtraField::Zip64) != nullptr;
    quint32 localCompressed;
    quint32 localUncompressed;
    const bool aes = m_header.m_encryptionMethod >= ZipEncryption::Aes128 &&
                     m_header.m_encryptionMethod <= ZipEncryption::Aes256;
    // The sizes are not known yet, so zeros are stored and the descriptor carries the real ones.
    // An AES entry keeps the uncompressed size set beforehand.
    if (m_header.IsDataDescriptor()) {
        m_header.m_localCompressedSize = 0;
        if (!aes)
            m_header.m_localUncompressedSize = 0;
        localCompressed = 0;
        localUncompressed = quint32(m_header.m_localUncompressedSize);
    } else if (hasZip64) {
        // Both sizes live in the record; the fixed fields say so.
        localCompressed = 0xFFFFFFFFU;
        localUncompressed = 0xFFFFFFFFU;
    } else {
        localCompressed = quint32(m_header.m_localCompressedSize);
        localUncompressed = quint32(m_header.m_localUncompressedSize);
    }
    if (aes)
        m_header.AppendAesRecord(m_header.m_localExtra);
    // The raw name must exist before the Unicode record is built from it and before its length is
    // measured.
    m_header.EncodeStrings();
    if (m_header.m_stringState & CZipFileHeader::UnicodePathRecord)
        m_header.m_localExtra.Append(CZipExtraField::UnicodePath,
                                     m_header.UnicodeRecord(m_header.m_rawName, m_header.GetFileName()));
    // The flag bit follows the string state on each write, so it has to be settled before the
    // flags enter the block.
    if (m_header.m_stringState & CZipFileHeader::Utf8Strings)
        m_header.m_flags |= CZipFileHeader::FlagUtf8;
    else
        m_header.m_flags &= ~quint16(CZipFileHeader::FlagUtf8);

    // Measured once all records are appended, because this number goes into the header and must
    // equal the bytes that follow the name.
    const quint32 extraSize = m_header.m_localExtra.GetTotalSize();
    // Name and extra lengths are 16-bit fields, so 65535 is the largest that fits. The comment is
    // not part of this header, but checking it here stops the entry before its data is written.
    // The temporary records are taken out before the error is raised.
    if (quint32(m_header.m_rawName.size()) > CZipFileHeader::kMaxFieldLength ||
        quint32(m_header.m_rawComment.size()) > CZipFileHeader::kMaxFieldLength ||
        extraSize > CZipFileHeader::kMaxFieldLength) {
        m_header.m_localExtra.Remove(CZipExtraField::UnicodePath);
        m_header.m_localExtra.Remove(CZipExtraField::Aes);
        storage.ThrowError(CZipException::TooLongData);
    }
    QByteArray block;
    block.reserve(int(CZipFileHeader::kLocalFixedSize + m_header.m_rawName.size() + extraSize));
    Put32(block, ZipSignature::Local);
    Put16(block, m_header.m_versionNeeded);
    Put16(block, m_header.m_flags);
    // An AES entry shows the AES marker here; its real compression method is in the AES record,
    // where Read picks it up.
    Put16(block, aes ? ZipMethod::Aes : m_header.m_method);
    Put16(block, m_header.m_modTime);
    Put16(block, m_header.m_modDate);
    Put32(block, m_header.m_noCrc ? 0 : m_header.m_crc32);
    Put32(block, localCompressed);
    Put32(block, localUncompressed);
    Put16(block, quint16(m_header.m_rawName.size()));
    Put16(block, quint16(extraSize));
    block.append(m_header.m_rawName);
    m_header.m_localExtra.Write(block);
    m_header.m_localNameSize = quint16(m_header.m_rawName.size());
    // Volume and offset are taken after the write, so the start is the position less the header
    // length: position 1040 after a 40-byte header gives 1000.
    storage.Write(block.constData(), quint32(block.size()), true);
    m_header.m_localHeaderSize = quint32(block.size());
    m_header.m_diskStart = storage.IsBinarySplit() ? 0 : storage.GetCurrentVolume();
    m_header.m_offset = storage.GetPosition() - m_header.m_localHeaderSize;
    m_header.m_localExtra.Remove(CZipExtraField::UnicodePath);
    m_header.m_localExtra.Remove(CZipExtraField::Aes);
}

// Patches the header that Write left in front of the data, then returns to the end of the data. It
// takes one of three ways: plain 32-bit fields, the Zip64 record, or a switch to a data
// descriptor. Segmented storage and descriptor entries are left alone.
void CZipLocalHeader::Update(CZipStorage& storage)
{
    if (storage.IsSegmented() || m_header.IsDataDescriptor())
        return;
    storage.Flush();
    const quint64 position = storage.GetPosition();
    const CZipExtraData* zip64 = m_header.m_localExtra.Find(CZipExtraField::Zip64);
    if (!zip64) {
        // True when a size needs 64 bits but its planned value did not: a plan of 0 and a result
        // of 5,000,000,000 bytes. There is no Zip64 record to hold it, and inserting one would
        // mean moving the data.
        if ((CZipFileHeader::NeedsZip64(m_header.m_compressedSize) &&
             !CZipFileHeader::NeedsZip64(m_header.m_localCompressedSize)) ||
            (CZipFileHeader::NeedsZip64(m_header.m_uncompressedSize) &&
             !CZipFileHeader::NeedsZip64(m_header.m_localUncompressedSize))) {
            // The sizes outgrew the header planned for them: the entry ends
            // with a data descriptor instead.
            if (m_header.m_versionNeeded < CZipFileHeader::kZip64Version)
                m_header.m_versionNeeded = CZipFileHeader::kZip64Version;
            // WriteDataDescriptor tests this bit, so it must run after Update for the descriptor
            // to be written.
            m_header.m_flags |= CZipFileHeader::FlagDataDescriptor;
            QByteArray head;
            Put16(head, m_header.m_versionNeeded);
            Put16(head, m_header.m_flags);
            // Version needed is at byte 4 of the header and the flags at byte 6, so one 4-byte
            // write replaces both.
            storage.Seek(m_header.m_offset + 4);
            storage.Write(head.constData(), 4, true);
            QByteArray sizes;
            Put32(sizes, m_header.m_noCrc ? 0 : m_header.m_crc32);
            Put32(sizes, 0);
            Put32(sizes, 0);
            // CRC-32, compressed size and uncompressed size lie together at bytes 14, 18 and 22.
            storage.Seek(m_header.m_offset + 14);
            storage.Write(sizes.constData(), quint32(sizes.size()), true);
            m_header.m_localCompressedSize = m_header.m_localUncompressedSize = 0;
        } else {
            QByteArray sizes;
            Put32(sizes, m_header.m_noCrc ? 0 : m_header.m_crc32);
            Put32(sizes, Low32(m_header.m_compressedSize));
            Put32(sizes, Low32(m_header.m_uncompressedSize));
            storage.Seek(m_header.m_offset + 14);
            storage.Write(sizes.constData(), quint32(sizes.size()), true);
            m_header.m_localCompressedSize = m_header.m_compressedSize;
            m_header.m_localUncompressedSize = m_header.m_uncompressedSize;
        }
    } else {
        // Only the CRC changes in the fixed part; the two 32-bit sizes keep the 0xFFFFFFFF that
        // Write put there.
        QByteArray crc;
        Put32(crc, m_header.m_noCrc ? 0 : m_header.m_crc32);
        storage.Seek(m_header.m_offset + 14);
        storage.Write(crc.constData(), 4, true);
        QByteArray sizes;
        // The record holds the uncompressed size first, the reverse of the fixed fields. Read
        // expects the same order.
        Put64(sizes, m_header.m_uncompressedSize);
        Put64(sizes, m_header.m_compressedSize);
        const qint64 before = m_header.m_localExtra.GetOffsetOf(CZipExtraField::Zip64);
        // Skips the fixed part, the name, any records in front and the 4 bytes of record id and
        // length. With offset 1000, a 9-byte name and the record first, the sizes start at 1043.
        // The name length is the one stored on disk, as the name in memory may have changed since.
        storage.Seek(m_header.m_offset + CZipFileHeader::kLocalFixedSize + m_header.m_localNameSize +
                     quint64(before) + 4);
        storage.Write(sizes.constData(), quint32(sizes.size()), true);
        m_header.m_localExtra.Remove(CZipExtraField::Zip64);
        m_header.m_localExtra.Append(CZipExtraField::Zip64, sizes);
        m_header.m_localCompressedSize = m_header.m_compressedSize;
        m_header.m_localUncompressedSize = m_header.m_uncompressedSize;
    }
    storage.Flush();
    // Back behind the data, so that what is written next does not overwrite it.
    storage.Seek(position);
}

// Must be called with the storage right behind the data. The signature is optional, and
// CheckDataDescriptor accepts both forms.
void CZipLocalHeader::WriteDataDescriptor(CZipStorage& storage)
{
    if (!m_header.IsDataDescriptor())
        return;
    QByteArray block;
    if (storage.IsSegmented() || m_header.IsEncrypted())
        Put32(block, ZipSignature::DataDescriptor);
    Put32(block, m_header.m_noCrc ? 0 : m_header.m_crc32);
    // One large size widens both: 5,000,000,000 compressed and 10 uncompressed are each stored in
    // 8 bytes, so the descriptor takes 20 bytes, or 24 with the signature.
    if (CZipFileHeader::NeedsZip64(m_header.m_compressedSize) ||
        CZipFileHeader::NeedsZip64(m_header.m_uncompressedSize)) {
        Put64(block, m_header.m_compressedSize);
        Put64(block, m_header.m_uncompressedSize);
    } else {
        Put32(block, quint32(m_header.m_compressedSize));
        Put32(block, quint32(m_header.m_uncompressedSize));
    }
    storage.Write(block.constData(), quint32(block.size()), true);
}

// Expects the storage at the end of the entry's data and moves it past the descriptor. Nothing in
// the descriptor tells its width, so that comes from the central sizes by the rule used for
// writing.
bool CZipLocalHeader::CheckDataDescriptor(const CZipFileHeader& header, CZipStorage& storage)
{
    if (!header.IsDataDescriptor())
        return true;
    const quint32 width = (CZipFileHeader::NeedsZip64(header.m_compressedSize) ||
                           CZipFileHeader::NeedsZip64(header.m_uncompressedSize))
                              ? 8
                              : 4;
    uchar buffer[24];
    // The length without a signature, 12 or 20 bytes, is read first, so a short descriptor at the
    // end of the archive is not overrun. If a signature turns up, 4 more bytes complete it, which
    // fills the 24-byte buffer at most.
    const quint32 count = 2 * width + 4;
    storage.Read(buffer, count, false);
    const uchar* p = buffer;
    if (U32(buffer) == ZipSignature::DataDescriptor) {
        storage.Read(buffer + count, 4, false);
        p += 4;
    }
    const quint64 compressed = width == 8 ? U64(p + 4) : U32(p + 4);
    const quint64 uncompressed = width == 8 ? U64(p + 4 + width) : U32(p + 4 + width);
    const quint32 crc = U32(p);
    // AE-2 entries carry no CRC: whatever their fields hold means nothing
    // (libzip writes the real one, others 0).
    return (header.m_noCrc || crc == header.m_crc32) && compressed == header.m_compressedSize &&
           uncompressed == header.m_uncompressedSize;
}

// Collects the local values in local variables and stores them in the header only after the last
// check, so a false result leaves the entry's fields as they were.
bool CZipLocalHeader::Read(CZipStorage& storage, quint32 ignoredChecks)
{
    // In a binary-split archive the offset counts through all parts, so no volume is selected.
    if (!storage.IsBinarySplit())
        storage.ChangeVolume(m_header.m_diskStart);
    storage.Seek(m_header.m_offset);
    uchar head[CZipFileHeader::kLocalFixedSize];
    storage.Read(head, CZipFileHeader::kLocalFixedSize, true);
    if (U32(head) != ZipSignature::Local)
        return false;
    const quint16 flags = U16(head + 6);
    // Only the low four bits count: encryption, level and descriptor. Local flags 0x0808 match
    // central flags 0x0008, since the UTF-8 bit is outside the mask.
    if (!(ignoredChecks & CZipCentralDir::CheckFlags) && (flags & 0xF) != (m_header.m_flags & 0xF))
        return false;
    quint16 method = U16(head + 8);
    const quint32 crc = U32(head + 14);
    quint64 localCompressed = U32(head + 18);
    quint64 localUncompressed = U32(head + 22);
    const quint16 nameSize = U16(head + 26);
    const quint16 extraSize = U16(head + 28);
    // Name and extra field are read together, which leaves the storage at the entry's data. The
    // name bytes are not compared.
    QByteArray rest(nameSize + extraSize, Qt::Uninitialized);
    if (!rest.isEmpty())
        storage.Read(rest.data(), quint32(rest.size()), true);
    CZipExtraField extra;
    if (!extra.Read(reinterpret_cast<const uchar*>(rest.constData()) + nameSize, extraSize))
        return false;
    if (const CZipExtraData* zip64 = extra.Find(CZipExtraField::Zip64)) {
        // A local record must hold both sizes, 8 bytes each; they replace the 32-bit values.
        if (zip64->data.size() < 16)
            return false;
        const uchar* d = reinterpret_cast<const uchar*>(zip64->data.constData());
        localUncompressed = U64(d);
        localCompressed = U64(d + 8);
    }
    if (method == ZipMethod::Aes && m_header.IsEncrypted()) {
        if (const CZipExtraData* aes = extra.Find(CZipExtraField::Aes)) {
            // The method occupies bytes 5 and 6, so at least 7 bytes are needed. Version 2 must go
            // with an entry without CRC and version 1 with one that has it.
            if (aes->data.size() <= 6)
                return false;
            const uchar* d = reinterpret_cast<const uchar*>(aes->data.constData());
            const quint16 vendorVersion = U16(d);
            if ((vendorVersion == 2) != m_header.m_noCrc || (vendorVersion != 1 && vendorVersion != 2) ||
                d[4] != m_header.m_encryptionMethod)
                return false;
            // The real method replaces the marker, so the check below compares like with like. The
            // record is dropped because Write makes a new one.
            method = U16(d + 5);
            extra.Remove(CZipExtraField::Aes);
        }
    }
    if (!(ignoredChecks & CZipCentralDir::CheckMethod) && method != m_header.m_method)
        return false;
    // With a descriptor these fields need not hold final values. Ignoring either sizes or CRC
    // turns off the whole comparison.
    if (!(flags & CZipFileHeader::FlagDataDescriptor) && !(ignoredChecks & CZipCentralDir::CheckSizes) &&
        !(ignoredChecks & CZipCentralDir::CheckCrc)) {
        // A compressed size of 0 is accepted as not filled in, but the uncompressed size must
        // match: local 0 and 500 pass against central 300 and 500, local 0 and 0 do not.
        if ((!m_header.m_noCrc && crc != m_header.m_crc32) ||
            (localCompressed != 0 && localCompressed != m_header.m_compressedSize) ||
            localUncompressed != m_header.m_uncompressedSize)
            return false;
    }
    // A local header lies on one volume (the parts of a binary-split
    // archive are one stream).
    if (storage.IsSegmented() && !storage.IsBinarySplit() &&
        storage.GetCurrentVolume() != m_header.m_diskStart)
        return false;
    // Lengths come from the local header itself, as its name and extra field may differ from the
    // central ones. A 9-byte name and 20 extra bytes give 59.
    m_header.m_localNameSize = nameSize;
    m_header.m_localHeaderSize = CZipFileHeader::kLocalFixedSize + nameSize + extraSize;
    // Write makes the Unicode path record again from the current name, so a stored copy is not
    // kept.
    extra.Remove(CZipExtraField::UnicodePath);
    extra.Remove(CZipExtraField::UnicodeComment);
    m_header.m_localExtra = extra;
    m_header.m_localCompressedSize = localCompressed;
    m_header.m_localUncompressedSize = localUncompressed;
    return true;
}
