/*
 * Holds the central directory of a zip archive in memory: reads it from the storage, looks entries
 * up by name, keeps the list in step while entries are added, removed or renamed, and writes it
 * back. Reading goes from the end record, through the Zip64 records if present, to the headers,
 * which are then sorted by the position of their data. directoryPresent tells whether the storage
 * still carries a directory: adding an entry first cuts it off through PrepareForWriting, and
 * Write does nothing while it is set. The find array is a second, name-sorted view of the same
 * headers.
 */
#include "Zip/CZipCentralDir.h"

#include "Zip/CZipAbstractFile.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFile.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipFileView.h"
#include "Zip/CZipProgressCallback.h"
#include "Zip/CZipStorage.h"
#include "Zip/CZipString.h"

#include "Zip/ZipDefinitions.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

using ZipBytes::U16;
using ZipBytes::U32;
using ZipBytes::U64;

constexpr quint32 kEndRecordSize = 22;
constexpr quint32 kZip64EndRecordSize = 56;
constexpr quint32 kZip64LocatorSize = 20;
constexpr quint32 kCentralHeaderMinimum = 46;
// Directories are read in pieces of at most this many bytes.
constexpr quint32 kReadPiece = 1u << 30;
constexpr quint32 kSegmentedReadPiece = 1u << 20;


// Appends the value in little-endian order, as the zip format wants. T sets the width, so callers
// name it: Put<quint16> adds two bytes.
template <typename T> void Put(QByteArray& out, T value)
{
    uchar bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(reinterpret_cast<const char*>(bytes), int(sizeof(T)));
}

} // namespace

CZipCentralDir::CZipCentralDir(CZipStorage& storage, Owner* owner) : m_storage(storage), m_owner(owner) {}

CZipCentralDir::~CZipCentralDir() = default;

// The opened entry and the find records point at headers owned by m_headers, so they are dropped
// along with it.
void CZipCentralDir::Init()
{
    m_openedEntry = nullptr;
    m_findArray.clear();
    m_headers.clear();
    m_info = Info();
}

void CZipCentralDir::ThrowError(int code) const
{
    m_storage.ThrowError(code);
}

CZipFileHeader* CZipCentralDir::GetAt(ZipIndex index) const
{
    return IsValidIndex(index) ? m_headers[size_t(index)].get() : nullptr;
}

ZipIndex CZipCentralDir::IndexOf(const CZipFileHeader* header) const
{
    for (size_t i = 0; i < m_headers.size(); ++i) {
        if (m_headers[i].get() == header)
            return ZipIndex(i);
    }
    return kZipNoEntry;
}

// ---------------------------------------------------------------- reading

void CZipCentralDir::Read()
{
    // ReadEndRecords only works out an offset when it finds 0 here, so one left from an earlier
    // read has to go first.
    m_storage.SetLeadingOffset(0);
    ReadEndRecords();
    m_info.directoryPresent = true;
    if (m_info.directorySize != 0)
        ReadHeaders();
}

void CZipCentralDir::ReadEndRecords()
{
    const quint64 endPosition = m_storage.LocateEndRecord();
    if (endPosition == ~quint64(0))
        ThrowError(CZipException::CentralDirNotFound);
    m_info.endRecordPosition = endPosition;
    uchar record[kEndRecordSize];
    m_storage.Seek(endPosition);
    m_storage.Read(record, kEndRecordSize, true);
    m_info.thisDisk = U16(record + 4);
    m_info.directoryStartDisk = U16(record + 6);
    m_info.entriesOnThisDisk = U16(record + 8);
    m_info.totalEntries = U16(record + 10);
    m_info.directorySize = U32(record + 12);
    m_info.directoryOffset = U32(record + 16);
    const quint16 commentSize = U16(record + 20);
    m_info.comment.resize(commentSize);
    if (commentSize > 0)
        m_storage.Read(m_info.comment.data(), commentSize, true);

    const quint64 directoryEnd = m_info.directoryOffset + m_info.directorySize;
    // A field at its maximum says that the real value stands in the Zip64 record. A gap of exactly
    // 56 + 20 = 76 bytes between directory and end record also points to Zip64 records, even when
    // no field is at its maximum.
    const bool atMaximum = m_info.thisDisk == 0xFFFF || m_info.directoryStartDisk == 0xFFFF ||
                           m_info.entriesOnThisDisk == 0xFFFF || m_info.totalEntries == 0xFFFF ||
                           m_info.directorySize == 0xFFFFFFFF || m_info.directoryOffset == 0xFFFFFFFF;
    const bool zip64Gap =
        endPosition >= directoryEnd && endPosition - directoryEnd == kZip64EndRecordSize + kZip64LocatorSize;
    bool zip64 = false;
    // The distance check keeps the subtraction below from wrapping in a very short file. A maximum
    // without a locator is no error: an archive may hold exactly 65535 entries and no Zip64
    // records.
    if ((atMaximum || zip64Gap) && endPosition >= kZip64LocatorSize) {
        uchar locator[kZip64LocatorSize];
        m_storage.Seek(endPosition - kZip64LocatorSize);
        m_storage.Read(locator, kZip64LocatorSize, true);
        if (U32(locator) == ZipSignature::Zip64Locator) {
            zip64 = true;
            m_info.zip64EndRecordDisk = U32(locator + 4);
            const quint64 recordOffset = U64(locator + 8);
            const quint32 totalDisks = U32(locator + 16);
            // The locator holds the number of volumes, thisDisk the index of the last one: 3
            // volumes give 2.
            m_info.thisDisk = totalDisks > 0 ? totalDisks - 1 : 0;
            m_storage.SetLastVolume(m_info.thisDisk);
            const bool binary = m_storage.IsBinarySplit();
            if (m_info.zip64EndRecordDisk > m_info.thisDisk || (binary && m_info.zip64EndRecordDisk != 0))
                ThrowError(CZipException::BadZipFile);
            // On the end record's volume, the record lies wholly before the
            // locator.
            if (m_info.zip64EndRecordDisk == m_info.thisDisk &&
                (recordOffset > endPosition - kZip64LocatorSize ||
                 endPosition - kZip64LocatorSize - recordOffset < kZip64EndRecordSize))
                ThrowError(CZipException::Zip64RecordNotFound);
            uchar zip64Record[kZip64EndRecordSize];
            m_storage.ChangeVolume(m_info.zip64EndRecordDisk);
            m_storage.Seek(recordOffset);
            m_storage.Read(zip64Record, kZip64EndRecordSize, true);
            if (U32(zip64Record) != ZipSignature::Zip64EndRecord)
                ThrowError(CZipException::Zip64RecordNotFound);
            if (U32(zip64Record + 16) != (binary ? 0 : m_info.zip64EndRecordDisk))
                ThrowError(CZipException::BadZipFile);
            m_info.directoryStartDisk = U32(zip64Record + 20);
            m_info.entriesOnThisDisk = U64(zip64Record + 24);
            m_info.totalEntries = U64(zip64Record + 32);
            m_info.directorySize = U64(zip64Record + 40);
            m_info.directoryOffset = U64(zip64Record + 48);
        }
    }
    if (!(m_ignoredChecks & CheckVolumeEntries) && m_info.thisDisk == 0 &&
        (m_info.totalEntries != m_info.entriesOnThisDisk || m_info.directoryStartDisk != 0))
        ThrowError(CZipException::BadZipFile);
    if (!zip64)
        m_storage.SetLastVolume(m_info.thisDisk);
    const bool oneVolume = !m_storage.IsSegmented() || m_storage.IsBinarySplit();
    if (oneVolume ? m_info.directoryStartDisk != 0 : m_info.directoryStartDisk > m_info.thisDisk)
        ThrowError(CZipException::BadZipFile);
    // One volume: the directory ends at or before the end record.
    if (oneVolume &&
        (m_info.directorySize > endPosition || m_info.directoryOffset > endPosition - m_info.directorySize))
        ThrowError(CZipException::BadZipFile);
    // Bytes in front of the archive, such as a self-extractor stub, show as a gap: with the end
    // record at 692 and a directory of 92 bytes at offset 500, the leading offset is 692 - 500 -
    // 92 = 100.
    if (!zip64 && m_storage.GetLeadingOffset() == 0 && m_info.thisDisk == 0)
        m_storage.SetLeadingOffset(endPosition - m_info.directoryOffset - m_info.directorySize);
    if ((m_info.directorySize == 0) != (m_info.totalEntries == 0))
        ThrowError(CZipException::BadZipFile);
    // Every central header takes at least 46 bytes: a count the directory
    // cannot hold is refused before anything is allocated for it.
    if (m_info.totalEntries > m_info.directorySize / kCentralHeaderMinimum)
        ThrowError(CZipException::BadZipFile);
}

// Reads the whole directory into memory, parses totalEntries headers one after another, then sorts
// and checks them. ReadEndRecords must have filled m_info before.
void CZipCentralDir::ReadHeaders()
{
    m_headers.clear();
    m_findArray.clear();
    const quint64 size = m_info.directorySize;
    const quint64 start = m_info.directoryOffset;
    const bool segmented = m_storage.IsSegmented();
    if (!segmented && start + size > m_storage.GetArchiveLength())
        ThrowError(CZipException::BadZipFile);
    m_storage.ChangeVolume(m_storage.IsBinarySplit() ? 0 : m_info.directoryStartDisk);
    m_storage.Seek(start);
    // A directory may go on over the following volumes; what a damaged
    // size claims is only allocated as the bytes arrive.
    std::vector<uchar> bytes;
    const quint32 pieceLimit = segmented ? kSegmentedReadPiece : kReadPiece;
    for (quint64 done = 0; done < size;) {
        const quint32 piece = quint32(std::min<quint64>(size - done, pieceLimit));
        bytes.resize(size_t(done + piece));
        m_storage.Read(bytes.data() + done, piece, false);
        done += piece;
    }
    m_headers.reserve(size_t(m_info.totalEntries));
    const quint32 lastDisk = segmented && !m_storage.IsBinarySplit() ? m_info.thisDisk : 0;
    quint64 position = 0;
    for (quint64 i = 0; i < m_info.totalEntries; ++i) {
        auto header = std::make_unique<CZipFileHeader>();
        quint64 consumed = 0;
        if (!header->ReadCentral(bytes.data() + position, size - position, consumed) ||
            header->m_diskStart > lastDisk)
            ThrowError(CZipException::BadZipFile);
        position += consumed;
        header->SetOwner(this);
        m_headers.push_back(std::move(header));
    }
    // Entries are indexed by the position of their data.
    const auto byPosition = [](const std::unique_ptr<CZipFileHeader>& a,
                               const std::unique_ptr<CZipFileHeader>& b) {
        return a->m_diskStart != b->m_diskStart ? a->m_diskStart < b->m_diskStart : a->m_offset < b->m_offset;
    };
    // The directory may list entries in another order than their data. RemoveDataDescriptors
    // depends on this sorting, as it takes the next header's offset as the end of an entry.
    if (!std::is_sorted(m_headers.begin(), m_headers.end(), byPosition))
        std::stable_sort(m_headers.begin(), m_headers.end(), byPosition);
    for (size_t i = 1; i < m_headers.size(); ++i) {
        if (m_headers[i]->m_diskStart == m_headers[i - 1]->m_diskStart &&
            m_headers[i]->m_offset == m_headers[i - 1]->m_offset)
            ThrowError(CZipException::BadZipFile);
    }
    if (m_info.findArrayBuilt)
        BuildFindArray(m_info.caseSensitive);
}

// ---------------------------------------------------------------- lookups

int CZipCentralDir::Compare(const QString& a, const QString& b, bool caseSensitive) const
{
    return caseSensitive ? CZipString::CompareExact(a, b) : CZipString::CollateNoCase(a, b);
}

// Builds the name index afresh. The case rule is stored before the sort because the comparison
// reads it from m_info, and FindEntry searches by the same stored rule; sorting and searching by
// different rules would break the binary search.
void CZipCentralDir::BuildFindArray(bool caseSensitive)
{
    m_findArray.clear();
    m_info.caseSensitive = caseSensitive;
    m_findArray.reserve(m_headers.size());
    for (size_t i = 0; i < m_headers.size(); ++i)
        m_findArray.push_back(FindRecord{m_headers[i]->GetFileName(), m_headers[i].get(), ZipIndex(i)});
    std::sort(m_findArray.begin(), m_findArray.end(), [this](const FindRecord& a, const FindRecord& b) {
        return Compare(a.name, b.name, m_info.caseSensitive) < 0;
    });
    m_info.findArrayBuilt = true;
}

void CZipCentralDir::EnableFindFast(bool caseSensitive)
{
    if (!m_info.findArrayBuilt)
        BuildFindArray(caseSensitive);
}

// Looks a name up by binary search, building the find array when it is missing. When the array
// follows the other case rule, a normal call rebuilds it, while a sporadic call scans it from the
// start and leaves it alone. A first sporadic call builds the array for the opposite rule and so
// takes the scan too.
ZipIndex CZipCentralDir::FindEntry(const QString& name, bool caseSensitive, bool sporadic)
{
    if (!m_info.findArrayBuilt)
        BuildFindArray(sporadic ? !caseSensitive : caseSensitive);
    QString wanted = name;
    CZipString::NormalizeSeparators(wanted);
    if (caseSensitive != m_info.caseSensitive) {
        if (sporadic) {
            for (const FindRecord& record : m_findArray) {
                if (Compare(record.name, wanted, caseSensitive) == 0)
                    return record.index;
            }
            return kZipNoEntry;
        }
        BuildFindArray(caseSensitive);
    }
    // lower_bound only gives the place where the name would stand, so the hit has to be compared
    // once more. Of several equal names the first in the array is returned.
    const auto found = std::lower_bound(m_findArray.begin(), m_findArray.end(), wanted,
                                        [this](const FindRecord& record, const QString& key) {
                                            return Compare(record.name, key, m_info.caseSensitive) < 0;
                                        });
    if (found != m_findArray.end() && Compare(found->name, wanted, m_info.caseSensitive) == 0)
        return found->index;
    return kZipNoEntry;
}

// Keeps the array sorted without a rebuild. A name equal to one already there goes behind it, so a
// binary search goes on returning the earlier record.
void CZipCentralDir::InsertFindRecord(CZipFileHeader* header, ZipIndex index)
{
    FindRecord record{header->GetFileName(), header, index};
    const auto at = std::upper_bound(m_findArray.begin(), m_findArray.end(), record,
                                     [this](const FindRecord& a, const FindRecord& b) {
                                         return Compare(a.name, b.name, m_info.caseSensitive) < 0;
                                     });
    m_findArray.insert(at, std::move(record));
}

// ---------------------------------------------------------------- changes

void CZipCentralDir::PrepareForWriting()
{
    // The directory sits behind the entries, where new data will go, so it is cut off first. From
    // then until Write succeeds the archive has no directory.
    if (m_info.directoryPresent) {
        m_storage.Truncate(m_info.directoryOffset);
        m_info.directoryPresent = false;
    } else {
        m_storage.Flush();
    }
}

// Makes a header from the fields of source, puts it into the list, which owns it, and leaves the
// storage positioned for its local record. A valid replaceIndex gives it the old entry's index and
// position; otherwise it goes to the end. CloseNewEntry finishes the entry.
CZipFileHeader* CZipCentralDir::AddNewEntry(const CZipFileHeader& source, ZipIndex replaceIndex, int level,
                                            bool copyDescriptorValues)
{
    m_openedEntry = nullptr;
    auto header = std::make_unique<CZipFileHeader>();
    header->m_method = source.m_method;
    header->m_modDate = source.m_modDate;
    header->m_modTime = source.m_modTime;
    header->m_modificationTime = source.m_modificationTime;
    header->m_accessTime = source.m_accessTime;
    header->m_creationTime = source.m_creationTime;
    header->m_externalAttributes = source.m_externalAttributes;
    header->m_localCompressedSize = source.m_localCompressedSize;
    header->m_localUncompressedSize = source.m_localUncompressedSize;
    header->m_localHeaderSize = source.m_localHeaderSize;
    header->m_rawName = source.m_rawName;
    header->m_hasRawName = source.m_hasRawName;
    header->m_name = source.m_name;
    header->m_hasName = source.m_hasName;
    header->m_rawComment = source.m_rawComment;
    header->m_hasRawComment = source.m_hasRawComment;
    header->m_comment = source.m_comment;
    header->m_hasComment = source.m_hasComment;
    header->m_localExtra = source.m_localExtra;
    header->m_centralExtra = source.m_centralExtra;
    header->m_centralExtra.RemoveInternalHeaders();
    header->m_system = source.m_system;
    header->m_encryptionMethod = source.m_encryptionMethod;
    header->m_stringState = source.m_stringState & CZipFileHeader::Utf8Strings;

    header->UpdateStringState(m_stringStoreSettings);
    // AES entries of fewer than 20 bytes are marked as having no CRC: 19 bytes set the flag, 20 do
    // not. RemoveDataDescriptors then puts 0 in the CRC field of the local header.
    if (header->m_encryptionMethod >= ZipEncryption::Aes128 &&
        header->m_encryptionMethod <= ZipEncryption::Aes256 && header->m_localUncompressedSize < 20)
        header->m_noCrc = true;

    PrepareForWriting();
    const bool replace = replaceIndex != kZipNoEntry && replaceIndex < GetCount();
    header->PrepareForWriting(level, m_storage.IsSegmented());
    if (copyDescriptorValues) {
        header->m_crc32 = source.m_crc32;
        header->m_compressedSize = source.m_compressedSize;
        header->m_uncompressedSize = source.m_uncompressedSize;
    }
    header->SetOwner(this);
    CZipFileHeader* added = header.get();
    ZipIndex index;
    if (replace) {
        header->EncodeStrings();
        if (quint32(header->m_rawName.size()) > CZipFileHeader::kMaxFieldLength ||
            quint32(header->m_rawComment.size()) > CZipFileHeader::kMaxFieldLength ||
            header->m_localExtra.GetTotalSize() > CZipFileHeader::kMaxFieldLength)
            ThrowError(CZipException::TooLongData);
        const CZipFileHeader* replaced = m_headers[size_t(replaceIndex)].get();
        // The old offset has to be read before RemoveEntry destroys the header that holds it.
        m_storage.Seek(replaced->m_offset);
        // No renumbering: the new header goes in at the same index, so the find records of later
        // entries stay right.
        RemoveEntry(replaceIndex, false);
        m_headers.insert(m_headers.begin() + std::ptrdiff_t(replaceIndex), std::move(header));
        index = replaceIndex;
    } else {
        m_headers.push_back(std::move(header));
        index = GetCount() - 1;
        try {
            m_storage.SeekToEnd();
        } catch (...) {
            m_headers.pop_back();
            throw;
        }
    }
    if (m_info.findArrayBuilt)
        InsertFindRecord(added, index);
    m_info.lastAddedIndex = index;
    m_openedEntry = added;
    return added;
}

// Takes the entry out of the list and the find array; its data in the archive is not touched. The
// find record is matched by address, before the header is destroyed.
void CZipCentralDir::RemoveEntry(ZipIndex index, bool renumber)
{
    if (!IsValidIndex(index))
        return;
    CZipFileHeader* header = m_headers[size_t(index)].get();
    if (m_info.findArrayBuilt) {
        m_findArray.erase(
            std::remove_if(m_findArray.begin(), m_findArray.end(),
                           [header](const FindRecord& record) { return record.header == header; }),
            m_findArray.end());
        // Later entries move down one place in the list: after index 2 is removed, a record with
        // index 5 becomes 4.
        if (renumber) {
            for (FindRecord& record : m_findArray) {
                if (record.index > index)
                    --record.index;
            }
        }
    }
    if (m_openedEntry == header)
        m_openedEntry = nullptr;
    m_headers.erase(m_headers.begin() + std::ptrdiff_t(index));
    if (m_info.lastAddedIndex == index)
        m_info.lastAddedIndex = kZipNoEntry;
    else if (m_info.lastAddedIndex != kZipNoEntry && m_info.lastAddedIndex > index)
        --m_info.lastAddedIndex;
}

// Removes an entry together with its data by cutting the archive at the entry's offset. Everything
// behind that offset goes too, so index has to be that of the entry whose data stands last;
// kZipNoEntry selects the last one in the list.
void CZipCentralDir::RemoveLastEntry(ZipIndex index)
{
    if (index == kZipNoEntry) {
        if (m_headers.empty())
            return;
        index = GetCount() - 1;
    }
    if (!IsValidIndex(index))
        return;
    const quint64 offset = m_headers[size_t(index)]->m_offset;
    RemoveEntry(index, true);
    m_storage.Flush();
    m_storage.Truncate(offset);
    m_info.directoryPresent = false;
}

void CZipCentralDir::OpenEntry(ZipIndex index)
{
    CZipFileHeader* header = GetAt(index);
    if (!header || !header->ReadLocal(m_storage, m_ignoredChecks))
        ThrowError(CZipException::BadZipFile);
    m_openedEntry = header;
}

void CZipCentralDir::CloseEntry(bool skipCheck)
{
    CZipFileHeader* header = m_openedEntry;
    m_openedEntry = nullptr;
    if (!header || skipCheck || (m_ignoredChecks & CheckDataDescriptor))
        return;
    if (!header->CheckDataDescriptor(m_storage))
        ThrowError(CZipException::BadZipFile);
}

// Finishes an entry made by AddNewEntry once its data is written. The CRC and sizes are final only
// then, so the local header is updated and the descriptor written here. Without an opened entry
// nothing happens.
void CZipCentralDir::CloseNewEntry()
{
    CZipFileHeader* header = m_openedEntry;
    m_openedEntry = nullptr;
    if (!header)
        return;
    header->UpdateLocal(m_storage);
    header->WriteDataDescriptor(m_storage);
    m_storage.Flush();
}

// Asks the owner first, so that a refusal leaves the stored directory untouched. After a success
// the directory is gone and Write has to put a new one.
bool CZipCentralDir::BeginModification()
{
    if (m_owner && !m_owner->CanModifyEntries())
        return false;
    PrepareForWriting();
    if (m_owner)
        m_owner->AutoFlush();
    return true;
}

bool CZipCentralDir::OnEntryRenamed(CZipFileHeader* header)
{
    bool accepted;
    if (m_owner && m_owner->CommitsImmediately())
        accepted = m_owner->CommitChanges();
    else
        accepted = !m_owner || m_owner->CanModifyEntries();
    // The record still sorts under the old name, so it is found by address, taken out and inserted
    // anew; its index does not change.
    if (accepted && m_info.findArrayBuilt) {
        const auto found =
            std::find_if(m_findArray.begin(), m_findArray.end(),
                         [header](const FindRecord& record) { return record.header == header; });
        if (found != m_findArray.end()) {
            const ZipIndex index = found->index;
            m_findArray.erase(found);
            InsertFindRecord(header, index);
        }
    }
    return accepted;
}

bool CZipCentralDir::IsAnyEntryModified() const
{
    return std::any_of(m_headers.begin(), m_headers.end(),
                       [](const std::unique_ptr<CZipFileHeader>& header) { return header->IsModified(); });
}

// ---------------------------------------------------------------- writing

bool CZipCentralDir::NeedsZip64() const
{
    // The maxima themselves count as too large, because in the end record they stand for a value
    // kept in the Zip64 record: 65534 entries fit, 65535 do not.
    return m_info.thisDisk >= 0xFFFF || m_info.directoryStartDisk >= 0xFFFF ||
           m_info.entriesOnThisDisk >= 0xFFFF || m_info.totalEntries >= 0xFFFF ||
           m_info.directorySize >= 0xFFFFFFFF || m_info.directoryOffset >= 0xFFFFFFFF;
}

quint64 CZipCentralDir::GetSize() const
{
    quint64 size = quint64(m_info.comment.size()) + kEndRecordSize;
    quint64 headers = 0;
    for (const auto& header : m_headers)
        headers += header->GetCentralSize();
    size += headers;
    const bool zip64 =
        m_headers.size() >= 0xFFFF || headers >= 0xFFFFFFFF || m_storage.GetPosition() >= 0xFFFFFFFF;
    return size + (zip64 ? kZip64EndRecordSize + kZip64LocatorSize : 0);
}

void CZipCentralDir::Write()
{
    if (m_info.directoryPresent)
        return;
    m_info.totalEntries = GetCount();
    const bool segmented = m_storage.IsSegmented();
    if (!segmented) {
        m_storage.Flush();
        m_storage.SeekToEnd();
    }
    m_info.directorySize = 0;
    // Only an archive still on its first volume can become a plain one. This has to come before
    // the headers are written, as it moves the entries and changes their offsets.
    const bool converted = segmented && m_storage.GetCurrentVolume() == 0 && ConvertToOneVolume();
    try {
        // The directory and end records go to one volume.
        if (segmented && !m_storage.IsBinarySplit())
            m_storage.EnsureFreeSpace(GetSize());
        // The order counts: WriteHeaders sets the directory's disk and offset and may move on to
        // another volume, so only afterwards can the current volume and the need for Zip64 be
        // told.
        m_info.directorySize = WriteHeaders();
        m_info.entriesOnThisDisk = m_info.totalEntries;
        m_info.thisDisk = m_storage.IsBinarySplit() ? 0 : m_storage.GetCurrentVolume();
        const bool zip64 = NeedsZip64();
        // ReadEndRecords works out a leading offset only for archives without Zip64 records, so
        // the two together could not be read back.
        if (zip64 && m_storage.GetLeadingOffset() != 0)
            ThrowError(CZipException::Zip64WithLeadingOffset);
        WriteEndRecords(zip64);
        if (converted && m_storage.GetCurrentVolume() != 0)
            ThrowError(CZipException::BadZipFile);
    } catch (...) {
        if (converted) {
            m_storage.Reopen();
            m_info.thisDisk = 0;
        }
        throw;
    }
    m_info.directoryPresent = true;
}

// Whether the CRC and sizes can move from the descriptor into the local header. Standard
// encryption keeps its descriptor, since the check byte in its data depends on the descriptor
// flag. Sizes too large for 32 bits need a Zip64 field already present in the local header.
bool CZipCentralDir::CanDropDescriptor(const CZipFileHeader& header)
{
    if (header.m_encryptionMethod == ZipEncryption::Standard)
        return false;
    const bool zip64Local = header.m_localExtra.Find(CZipExtraField::Zip64) != nullptr;
    return zip64Local || (!CZipFileHeader::NeedsZip64(header.m_compressedSize) &&
                          !CZipFileHeader::NeedsZip64(header.m_uncompressedSize));
}

// Counts by the same rules as RemoveDataDescriptors what a conversion will free. Two unencrypted
// entries with 16-byte descriptors give 4 + 16 + 16 = 36.
quint64 CZipCentralDir::GetDroppableBytes() const
{
    quint64 saved = 4; // the split signature
    for (const auto& header : m_headers) {
        if (!header->IsDataDescriptor())
            continue;
        if (CanDropDescriptor(*header))
            saved += header->GetDataDescriptorSize(true);
        else if (header->m_encryptionMethod != ZipEncryption::Standard)
            saved += 4; // the descriptor stays without its signature
    }
    return saved;
}

// Turns a split archive that fits on its first volume into a plain one, without the split
// signature and the descriptors it can do without. Returns false, with the entries unmoved, when
// the directory does not fit or the volume cannot be mapped.
bool CZipCentralDir::ConvertToOneVolume()
{
    const quint64 saved = GetDroppableBytes();
    const quint64 size = GetSize();
    // The freed bytes count as room for the directory: with 142 bytes to write and 36 freed, 106
    // free bytes in the volume are enough.
    const quint64 needed = size > saved ? size - saved : 0;
    if (needed > m_storage.GetFreeInVolume())
        return false;
    if (m_storage.GetWrittenInVolume() == 0 &&
        quint64(m_storage.GetBuffered()) + needed <= CZipStorage::kWriteBufferSize) {
        const quint64 length = RemoveDataDescriptors(m_storage.GetBufferData(), m_storage.GetBuffered());
        m_storage.SetConvertedLength(0, quint32(length));
        return true;
    }
    m_storage.Flush();
    CZipFile& file = m_storage.GetOwnFile();
    CZipFileView view;
    if (file.IsClosed() || !view.Map(&file))
        return false;
    quint64 length;
    try {
        length = RemoveDataDescriptors(view.GetData(), view.GetSize());
    } catch (...) {
        view.Unmap();
        throw;
    }
    // The mapping has to end before the file is shortened; Windows refuses to cut a file that is
    // still mapped.
    view.Unmap();
    file.SetLength(length);
    file.SeekToEnd();
    m_storage.SetConvertedLength(length, 0);
    return true;
}

// Moves the entries to the front of data over the dropped bytes and returns the new length.
// Headers must be sorted by position. written is where the next entry goes, shift the bytes
// removed so far. With entries at 4 and 104 in 204 bytes and 16-byte descriptors, the first 84
// bytes go to 0 (written 84, shift 20), the next 84 go to 84 (written 168, shift 36), and 168 is
// returned.
quint64 CZipCentralDir::RemoveDataDescriptors(char* data, quint64 length)
{
    const auto put32 = [](char* at, quint32 value) { qToLittleEndian<quint32>(value, at); };
    quint64 shift = 4; // the split signature at the start of the volume
    quint64 written = 0;
    for (size_t i = 0; i < m_headers.size(); ++i) {
        CZipFileHeader* header = m_headers[i].get();
        const quint64 start = header->m_offset;
        const quint64 end = i + 1 < m_headers.size() ? m_headers[i + 1]->m_offset : length;
        // A start below written + shift would mean that the entry overlaps the one before it; 30
        // is the fixed part of a local header. These checks keep the moves inside the data.
        if (header->m_diskStart != 0 || start < written + shift || end < start || end > length ||
            end - start < 30)
            ThrowError(CZipException::BadZipFile);
        char* local = data + start;
        const bool descriptor = header->IsDataDescriptor();
        const quint32 descriptorSize = descriptor ? header->GetDataDescriptorSize(true) : 0;
        if (end - start < 30 + quint64(descriptorSize))
            ThrowError(CZipException::BadZipFile);
        quint64 dropped = 0;
        const quint64 blockSize = end - start;
        if (CanDropDescriptor(*header)) {
            dropped = descriptorSize;
            // Without the flag a reader takes the CRC and sizes from the local header, so they are
            // filled in at their fixed places, before the record is moved.
            header->m_flags &= quint16(~CZipFileHeader::FlagDataDescriptor);
            qToLittleEndian<quint16>(header->m_flags, local + 6);
            put32(local + 14, header->m_noCrc ? 0 : header->m_crc32);
            put32(local + 18, quint32(std::min<quint64>(header->m_compressedSize, 0xFFFFFFFFULL)));
            put32(local + 22, quint32(std::min<quint64>(header->m_uncompressedSize, 0xFFFFFFFFULL)));
            header->m_localCompressedSize = header->m_compressedSize;
            header->m_localUncompressedSize = header->m_uncompressedSize;
            std::memmove(data + written, local, size_t(blockSize - dropped));
        } else if (descriptor && header->m_encryptionMethod != ZipEncryption::Standard) {
            // The descriptor (of 64-bit sizes) stays, without its signature.
            dropped = 4;
            const quint64 before = blockSize - descriptorSize;
            std::memmove(data + written, local, size_t(before));
            std::memmove(data + written + before, local + before + 4, size_t(descriptorSize - 4));
        } else {
            std::memmove(data + written, local, size_t(blockSize));
        }
        // Only this header changes; the next one still holds its old offset, which the following
        // round needs as its start.
        header->m_offset = written;
        written += blockSize - dropped;
        shift += dropped;
    }
    if (m_headers.empty()) {
        if (length < 4)
            ThrowError(CZipException::BadZipFile);
        std::memmove(data, data + 4, size_t(length - 4));
        written = length - 4;
    }
    return written;
}

quint64 CZipCentralDir::WriteHeaders()
{
    if (m_storage.IsBinarySplit())
        m_storage.EnsureFreeSpace(1);
    m_info.directoryStartDisk = m_storage.IsBinarySplit() ? 0 : m_storage.GetCurrentVolume();
    m_info.directoryOffset = m_storage.GetPosition();
    if (m_headers.empty())
        return 0;
    CZipProgressCallback* callback =
        m_owner ? m_owner->GetProgressCallback(CZipProgressCallback::Save) : nullptr;
    if (callback) {
        callback->Init(QString(), m_storage.GetFilePath());
        callback->SetTotal(GetCount());
    }
    quint64 size = 0;
    bool stopped = false;
    try {
        for (size_t i = 0; i < m_headers.size() && !stopped; ++i) {
            size += m_headers[i]->WriteCentral(m_storage);
            if (callback) {
                const bool last = i + 1 == m_headers.size();
                stopped = last ? !callback->AdvanceLast(1) : !callback->Advance(1);
            }
        }
    } catch (...) {
        if (callback)
            callback->CallbackEnd();
        throw;
    }
    if (callback)
        callback->CallbackEnd();
    // A segmented directory may already have gone on to another volume, so only an archive in one
    // piece is put back. The buffer is dropped before the cut, so that no rest of the directory is
    // written behind it.
    if (stopped) {
        if (m_storage.IsSegmented())
            ThrowError(CZipException::AbortedAction);
        // The file ends where the directory began, as before the write.
        m_storage.DiscardBuffer();
        m_storage.Truncate(m_info.directoryOffset);
        ThrowError(CZipException::AbortedSafely);
    }
    return size;
}

void CZipCentralDir::WriteEndRecords(bool zip64)
{
    QByteArray block;
    if (zip64) {
        m_info.zip64EndRecordDisk = m_info.thisDisk;
        m_info.endRecordPosition = m_storage.GetPosition();
        Put<quint32>(block, ZipSignature::Zip64EndRecord);
        // The format counts only the bytes after this field: 56 - 4 for the signature - 8 for the
        // field itself = 44.
        Put<quint64>(block, kZip64EndRecordSize - 12);
        Put<quint16>(block, 45);
        Put<quint16>(block, 45);
        Put<quint32>(block, m_info.zip64EndRecordDisk);
        Put<quint32>(block, m_info.directoryStartDisk);
        Put<quint64>(block, m_info.entriesOnThisDisk);
        Put<quint64>(block, m_info.totalEntries);
        Put<quint64>(block, m_info.directorySize);
        Put<quint64>(block, m_info.directoryOffset);
        Put<quint32>(block, ZipSignature::Zip64Locator);
        Put<quint32>(block, m_info.zip64EndRecordDisk);
        Put<quint64>(block, m_info.endRecordPosition);
        // The locator stores a count, which ReadEndRecords turns back into an index: last volume 2
        // is written as 3.
        Put<quint32>(block, m_info.thisDisk + 1);
    }
    // Values that do not fit become the field's maximum, which sends a reader to the Zip64 record:
    // 70000 entries are written as 65535.
    const auto clamp16 = [](quint64 value) { return quint16(value < 0xFFFF ? value : 0xFFFF); };
    const auto clamp32 = [](quint64 value) { return quint32(value < 0xFFFFFFFFULL ? value : 0xFFFFFFFFULL); };
    Put<quint32>(block, ZipSignature::EndRecord);
    Put<quint16>(block, clamp16(m_info.thisDisk));
    Put<quint16>(block, clamp16(m_info.directoryStartDisk));
    Put<quint16>(block, clamp16(m_info.entriesOnThisDisk));
    Put<quint16>(block, clamp16(m_info.totalEntries));
    Put<quint32>(block, clamp32(m_info.directorySize));
    Put<quint32>(block, clamp32(m_info.directoryOffset));
    Put<quint16>(block, quint16(m_info.comment.size()));
    block.append(m_info.comment);
    if (!zip64)
        m_info.endRecordPosition = m_storage.GetPosition();
    m_storage.Write(block.constData(), quint32(block.size()), true);
}
