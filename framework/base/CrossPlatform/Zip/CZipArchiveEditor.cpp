/*
 * Changes an open archive in place: it makes room for an entry that replaces another, copies an
 * entry from a second archive as raw bytes, adds a file by way of a temporary archive, and
 * rewrites the local headers of renamed entries. It works on the storage and central directory of
 * the archive it edits, in offsets that leave out the storage's leading offset, which is added
 * when the file itself is sought. Replacing and committing first require the entries to lie end to
 * end, because moving data overwrites whatever is at the target. A replacing copy checks the
 * index, registers the entry, makes room, then writes header, data and descriptor, each step
 * starting at the storage position the one before it left.
 */
#include "Zip/CZipArchiveEditor.h"

#include "Zip/CZipAbstractFile.h"
#include "Zip/CZipAddRequest.h"
#include "Zip/CZipArchive.h"
#include "Zip/CZipCryptograph.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipMemFile.h"
#include "Zip/CZipProgressCallback.h"
#include "Zip/ZipOs.h"

#include "Zip/ZipDefinitions.h"

#include <QByteArray>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

using ZipBytes::U16;
using ZipBytes::U32;
using ZipBytes::U64;

// Seek takes a signed 64-bit position, so sums of offsets are checked against this limit before
// they are cast.
constexpr quint64 kMaxOffset = quint64(std::numeric_limits<qint64>::max());

// Reports a stop asked by a callback as 206.
void StopIfAsked(CZipProgressCallback* callback, bool goOn, const CZipArchive& archive)
{
    // The callback is told that the operation ended before the exception leaves, so it gets its
    // closing call on this path too.
    if (goOn)
        return;
    if (callback)
        callback->CallbackEnd();
    archive.ThrowError(CZipException::AbortedAction);
}

} // namespace

// ---------------------------------------------------------------- the layout

bool CZipArchiveEditor::EntriesTileTheFile()
{
    // Walks the entries in file order and follows each local record to its end, which must be
    // exactly where the next one begins. Gaps, overlaps, two entries at one offset, bytes before
    // the first entry or after the last one all give false. The lengths of name and extra field
    // come from the local header on file, while the data size comes from the central directory.
    CZipAbstractFile* file = m_archive.m_storage.GetFile();
    if (!file)
        return false;
    // Length and bytes are read from the file directly below, so writes still buffered in the
    // storage have to reach it first.
    m_archive.m_storage.Flush();
    const quint64 leading = m_archive.m_storage.GetLeadingOffset();
    const quint64 length = file->GetLength();
    if (length < leading)
        return false;
    const CZipCentralDir::Info& info = m_archive.m_centralDir.GetInfo();
    // Without a directory on file the records must reach the end of the file itself.
    const quint64 end = info.directoryPresent ? info.directoryOffset : length - leading;
    if (end > length - leading)
        return false;

    // Index order need not be file order, so the walk goes over a list sorted by offset.
    std::vector<std::pair<quint64, const CZipFileHeader*>> order;
    for (ZipIndex i = 0; i < m_archive.m_centralDir.GetCount(); ++i) {
        const CZipFileHeader* header = m_archive.m_centralDir.GetAt(i);
        order.emplace_back(header->GetOffset(), header);
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const quint64 position = file->GetPosition();
    quint64 expected = 0;
    bool tiles = true;
    for (const auto& [offset, header] : order) {
        // The std::min keeps the unsigned subtraction from wrapping when an offset lies past the
        // end; the room left is then 0, which is under the 30 bytes of the fixed part of a local
        // header.
        if (offset != expected || end - std::min(end, offset) < 30) {
            tiles = false;
            break;
        }
        uchar head[30];
        file->Seek(qint64(offset + leading), CZipAbstractFile::Begin);
        if (file->Read(head, sizeof head) != sizeof head || U32(head) != 0x04034B50) {
            tiles = false;
            break;
        }
        quint64 next = offset + 30 + U16(head + 26) + U16(head + 28);
        // Compared by subtraction because adding a huge declared size first could wrap and land on
        // a plausible offset.
        if (header->GetCompressedSize() > kMaxOffset - next) {
            tiles = false;
            break;
        }
        next += header->GetCompressedSize();
        if (U16(head + 6) & CZipFileHeader::FlagDataDescriptor) {
            // The descriptor holds a CRC and two sizes: 12 bytes with 32-bit sizes, 20 with 64-bit
            // ones.
            const bool wide = header->GetCompressedSize() >= 0xFFFFFFFFULL ||
                              header->GetUncompressedSize() >= 0xFFFFFFFFULL;
            // The descriptor's signature is optional, so it is looked for. It stays zero when no
            // bytes are left before the end, and the length check below then refuses the entry. A
            // narrow descriptor with its signature takes 16 bytes, a wide one 24.
            uchar signature[4] = {0, 0, 0, 0};
            if (next < end) {
                file->Seek(qint64(next + leading), CZipAbstractFile::Begin);
                file->Read(signature, 4);
            }
            next += (U32(signature) == 0x08074B50 ? 4 : 0) + (wide ? 20 : 12);
        }
        if (next > end) {
            tiles = false;
            break;
        }
        expected = next;
    }
    // The checks moved the file's own position; it is put back for whoever reads or writes next.
    file->Seek(qint64(position), CZipAbstractFile::Begin);
    return tiles && expected == end;
}

// Settles how a replacement will be done. The index is passed by reference because replacing the
// entry that is last both by index and in the file becomes a removal followed by an append, which
// needs no data moved; the caller must look at the index again afterwards.
bool CZipArchiveEditor::CheckReplaceIndex(ZipIndex& index)
{
    if (index == kZipNoEntry)
        return true;
    if (m_archive.m_storage.IsSegmented() || (index >> 32) != 0 || index >= m_archive.m_centralDir.GetCount())
        return false;
    // Both the cut after the last entry and the moves around an inner one
    // would overwrite other data unless the entries lie end to end.
    if (!EntriesTileTheFile())
        m_archive.ThrowError(CZipException::BadZipFile);
    // Last by index is not enough for a cut. With offsets 500 and 0, entry 1 is the last by index
    // but lies before entry 0, and cutting the file at offset 0 would take entry 0 with it.
    if (index + 1 == m_archive.m_centralDir.GetCount()) {
        const CZipFileHeader* last = m_archive.m_centralDir.GetAt(index);
        for (ZipIndex i = 0; i < index; ++i) {
            if (m_archive.m_centralDir.GetAt(i)->GetOffset() > last->GetOffset())
                return true; // the last by index lies inside: replaced in place
        }
        m_archive.RemoveLastEntry(true);
        index = kZipNoEntry;
    }
    return true;
}

// The storage must stand at the start of the replaced entry when this is called, and is put back
// there at the end so that the new local header can follow. With the start at 100, the next entry
// at 300, the file end at 1000 and 250 bytes needed, the room is 200: the bytes from 300 to 1000
// move up by 50, the file grows to 1050 and the entry at 300 is recorded at 350.
void CZipArchiveEditor::MakeSpaceForReplace(ZipIndex index, quint64 needed, const QString& name)
{
    m_archive.m_storage.Flush();
    const quint64 start = m_archive.m_storage.GetPosition();
    const quint64 fileEnd =
        m_archive.m_storage.GetFile()->GetLength() - m_archive.m_storage.GetLeadingOffset();
    // The room ends at the nearest other entry after the start, or at the end of the file when
    // none follows.
    quint64 roomEnd = fileEnd;
    for (ZipIndex i = 0; i < m_archive.m_centralDir.GetCount(); ++i) {
        const quint64 offset = m_archive.m_centralDir.GetAt(i)->GetOffset();
        if (i != index && offset > start && offset < roomEnd)
            roomEnd = offset;
    }
    const quint64 room = roomEnd - start;
    if (needed != room) {
        CZipProgressCallback* callback = m_archive.GetCallback(CZipProgressCallback::ReplaceMove);
        if (callback) {
            callback->Init(name, m_archive.GetArchivePath());
            callback->SetTotal(fileEnd - roomEnd);
        }
        const bool up = needed > room;
        const quint64 difference = up ? needed - room : room - needed;
        if (up) {
            // The grown file must still end at a valid offset; this is checked before its length
            // is changed.
            if (difference > kMaxOffset - fileEnd - m_archive.m_storage.GetLeadingOffset())
                m_archive.ThrowError(CZipException::BadZipFile);
            // The file grows before an upward move so that the target exists, and is cut after a
            // downward move, since cutting first would lose the tail not yet moved.
            m_archive.m_storage.GetFile()->SetLength(fileEnd + difference +
                                                     m_archive.m_storage.GetLeadingOffset());
        }
        MoveData(roomEnd, fileEnd, difference, callback, up, true);
        if (!up)
            m_archive.m_storage.GetFile()->SetLength(fileEnd - difference +
                                                     m_archive.m_storage.GetLeadingOffset());
        if (callback)
            callback->CallbackEnd();
        // Offsets are changed after the move has succeeded. The replaced entry keeps its own, as
        // its start does not change.
        for (ZipIndex i = 0; i < m_archive.m_centralDir.GetCount(); ++i) {
            CZipFileHeader* header = m_archive.m_centralDir.GetAt(i);
            if (i != index && header->GetOffset() >= roomEnd)
                header->SetOffset(up ? header->GetOffset() + difference : header->GetOffset() - difference);
        }
    }
    m_archive.m_storage.Seek(start);
}

// Source and target may overlap, so an upward move copies from the end backwards and a downward
// move from the start forwards; each piece is read before anything is written over it. Moving the
// range 0 to 10000 up by 100 with a 4096-byte buffer takes the pieces starting at 5904, 1808 and
// 0, written to 6004, 1908 and 100.
void CZipArchiveEditor::MoveData(quint64 start, quint64 end, quint64 amount, CZipProgressCallback* callback,
                                 bool up, bool lastReport)
{
    if (amount == 0)
        return;
    const quint64 leading = m_archive.m_storage.GetLeadingOffset();
    // Every position must be a valid file offset: nothing is sought from
    // the file's end.
    if (start > end || end > kMaxOffset - leading || (up && amount > kMaxOffset - leading - end) ||
        (!up && amount > start))
        m_archive.ThrowError(CZipException::BadZipFile);
    CZipAbstractFile* file = m_archive.m_storage.GetFile();
    m_archive.m_storage.Flush();
    std::vector<char> buffer(size_t(std::max(m_archive.m_bufferSize, 4096)));
    quint64 moved = 0;
    quint64 position = up ? end : start;
    while (up ? position > start : position < end) {
        const quint32 piece =
            quint32(std::min<quint64>(buffer.size(), up ? position - start : end - position));
        const quint64 from = up ? position - piece : position;
        const quint64 to = up ? from + amount : from - amount;
        file->Seek(qint64(from + leading), CZipAbstractFile::Begin);
        const quint32 got = file->Read(buffer.data(), piece);
        // A short read ends the loop, and the count of bytes moved then falls short and raises 215
        // below.
        if (got != piece)
            break;
        file->Seek(qint64(to + leading), CZipAbstractFile::Begin);
        file->Write(buffer.data(), piece);
        moved += piece;
        position = up ? from : from + piece;
        // A stop here can leave the range partly moved, hence 206 and not the code for a stop that
        // left the archive intact.
        if (callback)
            StopIfAsked(callback, callback->Advance(piece), m_archive);
    }
    // The final report is left out when the caller moves several ranges under one progress, as
    // CommitChanges does, and makes it itself.
    if (lastReport && callback)
        StopIfAsked(callback, callback->AdvanceLast(), m_archive);
    if (moved != end - start)
        m_archive.ThrowError(CZipException::InternalError);
}

// ---------------------------------------------------------------- raw copies

bool CZipArchiveEditor::CopyEntryFrom(CZipArchive& source, ZipIndex replaceIndex,
                                      CZipProgressCallback* callback)
{
    if (m_archive.IsClosed() || source.IsClosed() || m_archive.m_entryState != 0 ||
        source.m_entryState != 0 || m_archive.m_storage.IsExistingSegmented() ||
        m_archive.m_storage.IsReadOnly() || source.GetEntryCount() == 0)
        return false;
    // The raw bytes are later read from the source storage without a seek, so they are taken from
    // where opening the entry left it. Nothing may move the source's position between here and the
    // copy loop.
    source.m_centralDir.OpenEntry(0);
    const CZipFileHeader* original = source.m_centralDir.GetAt(0);
    source.m_centralDir.ClearOpenedEntry();
    CZipFileHeader copy = *original;
    // All that lies between the local header and a descriptor.
    const quint64 raw = original->GetCompressedSize();
    copy.SetSystem(m_archive.m_systemCompatibility);

    // This may remove the last entry and turn the replacement into an append, so whether the copy
    // replaces is decided from the index as it comes back.
    if (!CheckReplaceIndex(replaceIndex))
        return false;
    const bool replacing = replaceIndex != kZipNoEntry;
    if (replacing && m_archive.m_storage.IsSegmented())
        return false;

    const bool encrypt = !original->IsEncrypted() &&
                         (original->IsDataDescriptor() || original->GetMethod() != ZipMethod::Stored) &&
                         m_archive.WillEncrypt();
    if (encrypt) {
        copy.SetEncryptionMethod(m_archive.m_encryptionMethod);
        m_archive.CreateCryptograph(m_archive.m_encryptionMethod);
    } else {
        m_archive.m_cryptograph.reset();
    }
    // Encrypting adds the cryptograph's own bytes around the data, and the planned size must count
    // them or the room made for a replacement would be too small.
    const quint64 total =
        raw + (encrypt ? CZipCryptograph::GetEncryptedInfoSize(m_archive.m_encryptionMethod) : 0);
    copy.SetLocalSizes(total, original->GetUncompressedSize());
    CZipFileHeader* added =
        m_archive.m_centralDir.AddNewEntry(copy, replaceIndex, copy.GetCompressionLevel(), true);
    if (!encrypt) {
        // As stored: the same flags for the check byte and sizes, the same
        // CRC rule for AES.
        added->SetDataDescriptor(original->IsDataDescriptor());
        added->SetCrcIgnored(original->IsCrcIgnored());
    }
    added->SetLocalSizes(total, original->GetUncompressedSize());
    // When encrypting, the compressed size starts at 0 and the raw size is added to whatever the
    // header holds once encoding is finished; otherwise it is known now.
    added->SetCompressedSize(encrypt ? 0 : raw);

    std::vector<char> buffer(size_t(std::max(m_archive.m_bufferSize, 4096)));
    quint64 copied = 0;
    try {
        quint64 roomEnd = 0;
        if (replacing) {
            const quint64 start = m_archive.m_storage.GetPosition();
            // Local header, data with any encryption bytes, and descriptor: the same parts that
            // are written below. The end computed from it is compared with the real position after
            // the copy.
            const quint64 needed =
                added->GetLocalSize() + added->GetDataDescriptorSize(added->IsEncrypted()) + total;
            MakeSpaceForReplace(replaceIndex, needed, added->GetFileName());
            roomEnd = start + needed;
        }
        if (callback) {
            callback->Init(added->GetFileName(), source.GetArchivePath());
            callback->SetTotal(raw);
        }
        added->WriteLocal(m_archive.m_storage);
        if (encrypt)
            m_archive.m_cryptograph->InitEncode(m_archive.m_password, *added, m_archive.m_storage);
        bool stopped = false;
        // An entry without data skips the loop and counts as complete.
        while (copied < raw) {
            const quint32 piece = quint32(std::min<quint64>(buffer.size(), raw - copied));
            const quint32 got = source.m_storage.Read(buffer.data(), piece, false);
            // The source ran out before the size its directory declares; the copy stays incomplete
            // and ends in 201.
            if (got == 0)
                break;
            if (encrypt)
                m_archive.m_cryptograph->Encode(buffer.data(), got);
            m_archive.m_storage.Write(buffer.data(), got, false);
            copied += got;
            // The stop is looked at after the piece is written and counted, so one asked for with
            // the last piece still leaves a complete entry.
            if (callback && !callback->Advance(got)) {
                stopped = true;
                break;
            }
        }
        const bool complete = copied == raw;
        if (complete) {
            if (encrypt) {
                m_archive.m_cryptograph->FinishEncode(*added, m_archive.m_storage);
                added->SetCompressedSize(added->GetCompressedSize() + raw);
            }
            added->WriteDataDescriptor(m_archive.m_storage);
        }
        m_archive.m_centralDir.ClearOpenedEntry();
        m_archive.m_storage.Flush();
        if (stopped) {
            callback->CallbackEnd();
            // A partly appended entry is taken off the directory again and the stop is reported as
            // safe. When replacing, the old data are already overwritten, and in a segmented
            // archive the entry is not taken back, so both report 206. A complete entry stays in
            // the archive.
            if (!complete) {
                if (replacing || m_archive.m_storage.IsSegmented())
                    m_archive.ThrowError(CZipException::AbortedAction);
                m_archive.m_centralDir.RemoveLastEntry();
            }
            m_archive.ThrowError(CZipException::AbortedSafely);
        }
        if (!complete)
            m_archive.ThrowError(CZipException::BadZipFile);
        // Ending anywhere but at the planned end would mean a gap before the next entry or an
        // overwritten start of it.
        if (replacing && m_archive.m_storage.GetPosition() != roomEnd)
            m_archive.ThrowError(CZipException::InternalError);
    } catch (...) {
        m_archive.m_centralDir.ClearOpenedEntry();
        m_archive.m_cryptograph.reset();
        throw;
    }
    if (callback)
        callback->CallbackEnd();
    m_archive.m_cryptograph.reset();
    m_archive.AutoFlush();
    return true;
}

// Compresses into a temporary archive first, so that the final size is known before the real
// archive is touched. The result is then copied raw, or, when compression did not pay off, the
// file is added again as stored.
bool CZipArchiveEditor::AddThroughTemporary(CZipAddRequest& request, CZipFileHeader& header, int level,
                                            bool check, quint64 length)
{
    const bool inMemory = check && (request.flags & CZipAddRequest::CheckInMemory);
    const ZipIndex replaceIndex = request.replaceIndex;
    QString tempPath;
    if (!inMemory) {
        tempPath = ZipOs::MakeTempFileName(m_archive.m_tempPath, length);
        if (tempPath.isEmpty()) {
            // No room for a temporary archive: the file goes in directly,
            // stored when it replaces another.
            return m_archive.AddFileData(request, header, replaceIndex != kZipNoEntry ? 0 : level, false,
                                         true, length);
        }
    }
    // Declared before the temporary archive so that it is destroyed after it: the archive works on
    // this file without owning it.
    CZipMemFile memory(1024);
    CZipArchive temporary;
    const bool opened = inMemory ? temporary.OpenArchiveFile(memory, ZipOpenMode::Create)
                                 : temporary.OpenArchive(tempPath, ZipOpenMode::Create);
    if (!opened)
        return false;
    // The archive is closed before its file is removed, on success and failure alike. The path is
    // empty for an archive in memory, which has no file to remove.
    auto cleanUp = [&](bool success) {
        temporary.CloseArchive(success ? CZipArchive::CloseNormal : CZipArchive::CloseAfterException);
        if (!tempPath.isEmpty())
            ZipOs::RemoveFile(tempPath, false);
    };
    bool result = false;
    try {
        // The temporary archive takes over the settings that shape the entry, the password
        // included, so the entry is already named, compressed and encrypted as it would be in the
        // real archive.
        temporary.m_rootPath = m_archive.m_rootPath;
        temporary.m_password = m_archive.m_password;
        temporary.m_encryptionMethod = m_archive.m_encryptionMethod;
        temporary.m_compressionMethod = m_archive.m_compressionMethod;
        temporary.m_systemCompatibility = m_archive.m_systemCompatibility;
        if (CZipProgressCallback* callback = m_archive.GetCallback(CZipProgressCallback::Add))
            temporary.SetCallback(callback, CZipProgressCallback::Add);
        // A plain append to the empty archive: the flags and the index to replace concern the real
        // archive and are dealt with there.
        CZipAddRequest inner = request;
        inner.flags = 0;
        inner.replaceIndex = kZipNoEntry;
        inner.level = level;
        if (!temporary.AddEntry(inner)) {
            result = false;
        } else if (check && !temporary.IsCompressionEffective(*temporary.GetEntryHeader(0))) {
            CZipAddRequest stored = request;
            stored.level = 0;
            stored.flags = CZipAddRequest::Restored;
            // The name comes from the entry just made, so the stored entry gets the same one.
            stored.entryName = temporary.GetEntryHeader(0)->GetFileName();
            stored.replaceIndex = replaceIndex;
            result = m_archive.AddEntry(stored);
        } else {
            // The copy reads the temporary storage, so buffered data have to be written out. The
            // archive stays open until the copy is done, because a closed source is refused.
            temporary.m_storage.Flush();
            result =
                CopyEntryFrom(temporary, replaceIndex, m_archive.GetCallback(CZipProgressCallback::AddTmp));
        }
    } catch (...) {
        cleanUp(false);
        throw;
    }
    cleanUp(result);
    return result;
}

// ---------------------------------------------------------------- committing

bool CZipArchiveEditor::CommitChanges()
{
    if (m_archive.IsClosed() || m_archive.m_storage.IsReadOnly() || m_archive.m_storage.IsSegmented() ||
        m_archive.m_entryState != 0)
        return false;
    if (!m_archive.m_centralDir.IsAnyEntryModified())
        return true;
    // The data between changed headers move; that is only safe when the
    // entries lie end to end.
    if (!EntriesTileTheFile())
        m_archive.ThrowError(CZipException::BadZipFile);

    std::vector<std::pair<quint64, ZipIndex>> order;
    for (ZipIndex i = 0; i < m_archive.m_centralDir.GetCount(); ++i)
        order.emplace_back(m_archive.m_centralDir.GetAt(i)->GetOffset(), i);
    std::sort(order.begin(), order.end());

    // One changed entry, with the range of bytes that moves with it: from the end of its old local
    // header to the next changed header, or to the end of the file. Unchanged entries inside the
    // range are carried along whole.
    struct Record
    {
        CZipFileHeader* header;
        quint64 offset;
        quint64 dataStart;
        quint64 rangeEnd;
        // The shift of everything after this entry's local header.
        qint64 shift;
    };
    std::vector<Record> records;
    qint64 running = 0;
    for (const auto& [offset, index] : order) {
        CZipFileHeader* header = m_archive.m_centralDir.GetAt(index);
        if (!header->IsModified())
            continue;
        // The entry is opened so that its header knows the size of the local header now on file,
        // and closed at once because no data are read.
        m_archive.m_centralDir.OpenEntry(index);
        m_archive.m_centralDir.ClearOpenedEntry();
        const quint64 oldLocal = header->GetLocalHeaderSize();
        const quint64 newLocal = header->GetLocalSize();
        // Shifts add up, since a range is displaced by the change in size of its own header and of
        // the changed headers before it.
        running += qint64(newLocal) - qint64(oldLocal);
        records.push_back({header, offset, offset + oldLocal, 0, running});
    }
    if (!m_archive.m_centralDir.BeginModification())
        return false;
    CZipAbstractFile* file = m_archive.m_storage.GetFile();
    const quint64 leading = m_archive.m_storage.GetLeadingOffset();
    const quint64 end = file->GetLength() - leading;
    quint64 work = 0;
    for (size_t k = 0; k < records.size(); ++k) {
        records[k].rangeEnd = k + 1 < records.size() ? records[k + 1].offset : end;
        work += records[k].rangeEnd - records[k].dataStart;
    }
    CZipProgressCallback* callback = m_archive.GetCallback(CZipProgressCallback::RenameImmediate);
    if (callback) {
        callback->Init(QString(), m_archive.GetArchivePath());
        callback->SetTotal(work);
    }
    // Growth comes before the moves and the cut after them, for the last range has to have its
    // target in the file and must not lose its tail.
    if (running > 0)
        file->SetLength(end + quint64(running) + leading);
    // From the last range back: one moving up goes at once; a run of ranges
    // moving down (or staying) goes in ascending order, each into room the
    // one before it left.
    std::vector<size_t> run;
    // Ranges were collected from last to first, so walking the list in reverse gives ascending
    // order. Ranges with a shift of 0 stay where they are.
    auto moveRun = [&] {
        for (auto it = run.rbegin(); it != run.rend(); ++it) {
            const Record& r = records[*it];
            if (r.shift < 0)
                MoveData(r.dataStart, r.rangeEnd, quint64(-r.shift), callback, false, false);
        }
        run.clear();
    };
    for (size_t k = records.size(); k-- > 0;) {
        const Record& r = records[k];
        if (r.shift > 0) {
            // The waiting ranges lie after this one and must be read before it moves up, because
            // it may spill over their old places.
            moveRun();
            MoveData(r.dataStart, r.rangeEnd, quint64(r.shift), callback, true, false);
        } else {
            run.push_back(k);
        }
    }
    moveRun();
    if (callback && !callback->AdvanceLast()) {
        callback->CallbackEnd();
        m_archive.ThrowError(CZipException::AbortedAction);
    }
    if (running < 0)
        file->SetLength(end - quint64(-running) + leading);

    // A changed header sits right after the previous range, so it is displaced by that range's
    // shift and not by its own, which already counts its new size.
    qint64 previous = 0;
    size_t next = 0;
    for (size_t k = 0; k < records.size(); ++k) {
        Record& r = records[k];
        // The untouched entries of this range move with it.
        while (next < order.size() && order[next].first <= r.offset)
            ++next;
        for (; next < order.size() && order[next].first < r.rangeEnd; ++next) {
            CZipFileHeader* moved = m_archive.m_centralDir.GetAt(order[next].second);
            moved->SetOffset(quint64(qint64(moved->GetOffset()) + r.shift));
        }
        m_archive.m_storage.Seek(quint64(qint64(r.offset) + previous));
        const quint32 planned = r.header->GetLocalSize();
        r.header->WriteLocal(m_archive.m_storage);
        m_archive.m_storage.Flush();
        // The opening was made for the planned size. Any other size written would overwrite the
        // start of the data or leave a gap, so it raises 215.
        if (r.header->GetLocalHeaderSize() != planned)
            m_archive.ThrowError(CZipException::InternalError);
        // The mark goes once the header is written, so an entry whose turn has not come when an
        // exception is raised still counts as modified.
        r.header->SetModified(false);
        previous = r.shift;
    }
    // Leaves the storage at the end and not behind the last rewritten header, where a following
    // write would overwrite entry data.
    m_archive.m_storage.SeekToEnd();
    if (callback)
        callback->CallbackEnd();
    m_archive.AutoFlush();
    return true;
}
