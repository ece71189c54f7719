/*
 * Presents a single file or a set of volumes to the archive as one place to read and write, and
 * changes files when a volume fills up or a read runs past its end. Writes gather in a buffer;
 * reading, seeking and truncating flush it first, because its bytes belong at the file's current
 * position. The state bits choose the layout, m_currentVolume is the 0-based number of the open
 * volume, and m_written with m_freeSpace decides when the next one starts. Open comes before other
 * work, and both Close and a failed Open return to the empty state through Reset.
 */
#include "Zip/CZipStorage.h"

#include "Zip/CZipAbstractFile.h"
#include "Zip/CZipException.h"
#include "Zip/ZipDefinitions.h"

#include "Zip/CZipBinSplitNamesHandler.h"
#include "Zip/CZipRegularSplitNamesHandler.h"
#include "Zip/CZipString.h"
#include "Zip/CZipVolumeChangeCallback.h"
#include "Zip/ZipOs.h"

#include <QtEndian>

#include <cstring>
#include <vector>

namespace {
constexpr int kModeReadOnlyBits = 3;
constexpr int kModeCreate = 4;
constexpr int kModeAppend = 8;
constexpr int kSegmentedModes = ZipOpenMode::Split | ZipOpenMode::BinarySplit | ZipOpenMode::Span;
constexpr quint32 kSegmentBits =
    CZipStorage::Segmented | CZipStorage::Split | CZipStorage::BinarySplit | CZipStorage::Spanned;
// Open for reading, others may read.
constexpr int kOpenRead = CZipAbstractFile::ModeNoTruncate | CZipAbstractFile::ShareDenyWrite;
// Open for reading and writing without truncating, others may read.
constexpr int kOpenReadWrite =
    CZipAbstractFile::ModeNoTruncate | CZipAbstractFile::ShareDenyWrite | CZipAbstractFile::ModeReadWrite;
// Create or truncate for reading and writing, others may read.
constexpr int kCreate =
    CZipAbstractFile::ModeCreate | CZipAbstractFile::ShareDenyWrite | CZipAbstractFile::ModeReadWrite;
// The highest volume number a new volume may get.
constexpr quint32 kLastVolumeNumber = 0xFFFFFFFD;
} // namespace

CZipStorage::~CZipStorage() = default;

void CZipStorage::OpenOwn(const QString& path, int flags)
{
    m_ownFile.Open(path, flags, true);
    m_file = &m_ownFile;
}

void CZipStorage::SetUpNamesHandler(bool binary)
{
    if (binary)
        m_namesHandler = std::make_unique<CZipBinSplitNamesHandler>();
    else
        m_namesHandler = std::make_unique<CZipRegularSplitNamesHandler>();
    m_namesHandler->Initialize(m_archivePath);
}

QString CZipStorage::VolumeName(quint32 volume, bool existing) const
{
    if (!m_namesHandler)
        CZipException::Throw(CZipException::GenericError, m_archivePath);
    return m_namesHandler->GetVolumeName(m_archivePath, volume + 1,
                                         existing ? CZipSplitNamesHandler::ExistingArchive : 0);
}

void CZipStorage::Open(const QString& path, int mode, quint64 volumeSize)
{
    Reset();
    m_writeBuffer.Allocate(kWriteBufferSize);
    m_state = Opened | AutoClose;
    m_file = &m_ownFile;
    m_archivePath = path;
    m_currentCallback = nullptr;
    try {
        if (mode & kModeCreate) {
            m_currentVolume = 0;
            if (mode & kSegmentedModes) {
                if (mode & ZipOpenMode::Span) {
                    if (!m_spanCallback)
                        CZipException::Throw(CZipException::NoCallback, path);
                    if (!ZipOs::IsRemovableDrive(path))
                        CZipException::Throw(CZipException::NonRemovable, path);
                    m_state |= Segmented | Spanned;
                    m_currentCallback = m_spanCallback;
                } else {
                    if (volumeSize == 0)
                        CZipException::Throw(CZipException::NoVolumeSize, path);
                    const bool binary = mode & ZipOpenMode::BinarySplit;
                    m_volumeSize = volumeSize;
                    m_state |= binary ? Segmented | Split | BinarySplit : Segmented | Split;
                    SetUpNamesHandler(binary);
                    m_currentCallback = m_splitCallback;
                }
                // Nothing is written and no file is open yet, so NextVolume creates volume 0
                // instead of moving on to 1.
                NextVolume(4);
                uchar signature[4];
                qToLittleEndian<quint32>(ZipSignature::DataDescriptor, signature);
                // A new segmented archive begins with this signature, which goes through Write and
                // so counts against the first volume's space.
                Write(signature, 4, true);
                return;
            }
            // Appending needs the existing contents, so the no-truncate flag is added to the
            // creating ones.
            const int flags = (mode & kModeAppend) ? kCreate | CZipAbstractFile::ModeNoTruncate : kCreate;
            OpenOwn(path, flags);
            if (mode & kModeAppend)
                m_ownFile.SeekToEnd();
            return;
        }
        m_state |= Existing;
        // Both bits must be set; one of them alone leaves the archive writable.
        const bool readOnly = (mode & kModeReadOnlyBits) == kModeReadOnlyBits;
        if (readOnly)
            m_state |= ReadOnly;
        m_currentVolume = 0;
        if (mode & ZipOpenMode::BinarySplit) {
            m_state |= Segmented | Split | BinarySplit;
            SetUpNamesHandler(true);
            quint32 parts = 0;
            // The parts are counted by probing their names from the first on, so a gap in the
            // numbering ends the set.
            while (parts <= kLastVolumeNumber && ZipOs::PathExists(VolumeName(parts, true)) == 1)
                ++parts;
            if (parts == 0)
                CZipException::Throw(CZipException::BadZipFile, path);
            if (parts == 1) {
                // One part is a plain archive.
                const QString only = VolumeName(0, true);
                m_namesHandler.reset();
                m_state &= ~(Segmented | Split | BinarySplit);
                OpenOwn(only, readOnly ? kOpenRead : kOpenReadWrite);
                return;
            }
            m_lastVolume = parts - 1;
            // The sizes are taken up front because GetPosition and Seek convert between a part's
            // offsets and those of the whole stream without opening the other parts.
            m_partSizes.assign(parts, 0);
            for (quint32 part = parts; part-- > 0;) {
                OpenOwn(VolumeName(part, true), kOpenRead);
                m_partSizes[part] = m_ownFile.GetLength();
                m_ownFile.Close();
            }
            // The last part is left open, as the end of the archive lies there.
            OpenOwn(VolumeName(m_lastVolume, true), kOpenRead);
            m_currentVolume = m_lastVolume;
            return;
        }
        // The given path is opened as it stands; the number of volumes and their names are settled
        // later, in SetLastVolume.
        OpenOwn(path, readOnly ? kOpenRead : kOpenReadWrite);
        if (mode & ZipOpenMode::Span)
            m_state |= Segmented | Spanned;
        else if (mode & ZipOpenMode::Split)
            m_state |= Segmented | Split;
    } catch (...) {
        Reset();
        throw;
    }
}

// Works on the caller's file. AutoClose stays unset, so neither Close nor Reset closes that file,
// and segmented modes are refused because volumes need files the storage opens itself.
void CZipStorage::Open(CZipAbstractFile& file, int mode)
{
    if (mode & kSegmentedModes)
        ThrowError(CZipException::GenericError);
    Reset();
    m_writeBuffer.Allocate(kWriteBufferSize);
    m_state = Opened;
    m_file = &file;
    m_currentVolume = 0;
    try {
        if (mode & kModeCreate) {
            if (mode & kModeAppend)
                file.SeekToEnd();
            else {
                // Creating without append discards whatever the caller's file held.
                file.SetLength(0);
                file.SeekToBegin();
            }
        } else {
            m_state |= Existing;
            if ((mode & kModeReadOnlyBits) == kModeReadOnlyBits)
                m_state |= ReadOnly;
            file.SeekToBegin();
        }
    } catch (...) {
        Reset();
        throw;
    }
}

// Ends the work on the archive and returns its path. When finished is false the buffer is not
// flushed, and Reset drops its bytes.
QString CZipStorage::Close(bool finished, bool wantPath)
{
    QString path;
    try {
        if (m_file && finished) {
            Flush();
            // A newly written split set still has a numbered name on its last volume; this gives
            // it the final one, which becomes the path returned.
            if (IsNewSegmented() && IsSplit() && !IsBinarySplit())
                path = FinishLastVolume();
            else if (!IsReadOnly() && !IsExistingSegmented() && !m_file->IsClosed())
                m_file->Flush();
        }
        // The path has to be taken before Reset, which clears the file pointer, the archive path
        // and the names handler.
        if (wantPath && path.isEmpty()) {
            if (IsExistingSegmented() && IsSplit() && !IsBinarySplit() && m_namesHandler)
                path = m_namesHandler->GetVolumeName(m_archivePath, m_lastVolume + 1,
                                                     CZipSplitNamesHandler::LastVolume);
            else
                path = GetFilePath();
        }
        if ((m_state & AutoClose) && !m_ownFile.IsClosed())
            m_ownFile.Close();
    } catch (...) {
        Reset();
        throw;
    }
    Reset();
    return path;
}

// Returns to the state before Open. The span and split callbacks are kept, so they can be set
// before Open; only the choice between them is cleared.
void CZipStorage::Reset()
{
    if ((m_state & AutoClose) && !m_ownFile.IsClosed()) {
        try {
            m_ownFile.Close();
        } catch (const CZipException&) {
            // Closing after a failure: nothing more to tell.
        }
    }
    m_writeBuffer.Release();
    m_buffered = 0;
    m_currentVolume = ~quint32(0);
    m_state = 0;
    m_file = nullptr;
    m_leadingOffset = 0;
    m_archivePath.clear();
    m_volumeSize = 0;
    m_lastVolume = 0;
    m_freeSpace = 0;
    m_written = 0;
    m_currentCallback = nullptr;
    m_namesHandler.reset();
    m_partSizes.clear();
}

// Turns an archive just written into an existing one without a new Open: the last volume is
// completed and closed, the state changes, and the file is opened again for reading.
void CZipStorage::Reopen()
{
    Flush();
    QString path;
    if (IsSplit() && !IsBinarySplit()) {
        path = FinishLastVolume();
    } else {
        if (IsBinarySplit()) {
            if (m_partSizes.size() <= m_currentVolume)
                m_partSizes.resize(size_t(m_currentVolume) + 1, 0);
            // Once Existing is set, Seek takes part sizes from this list and no longer from the
            // open file, so the last part must be entered too.
            m_partSizes[m_currentVolume] = m_ownFile.GetLength();
        }
        path = m_ownFile.GetFilePath();
        m_ownFile.Flush();
        m_ownFile.Close();
    }
    m_state |= Existing;
    m_written = 0;
    // More than one volume was written, so the set stays segmented; with volume 0 alone it becomes
    // a plain archive.
    if (IsSegmented() && m_currentVolume > 0) {
        m_lastVolume = m_currentVolume;
        // The parts are now named from the path of one of them.
        if (IsBinarySplit())
            m_archivePath = path;
    } else {
        m_namesHandler.reset();
        m_partSizes.clear();
        m_state &= ~kSegmentBits;
    }
    // A set that became one plain file takes further entries like any
    // archive; the volumes of a segmented one are only read.
    OpenOwn(path, IsSegmented() ? kOpenRead : kOpenReadWrite);
    m_file->SeekToEnd();
}

QString CZipStorage::GetFilePath() const
{
    return m_file ? m_file->GetFilePath() : QString();
}

bool CZipStorage::IsOwnFileClosed() const
{
    return !m_file || (m_file == &m_ownFile && m_ownFile.IsClosed());
}

void CZipStorage::WriteOut(const char* data, quint32 count)
{
    if (count == 0)
        return;
    m_file->Write(data, count);
    // A spanned volume asks the drive for its free space after a write, while a split one counts
    // the bytes written. GetFreeInVolume depends on this difference.
    if (IsSpanned())
        m_freeSpace = ZipOs::GetFreeSpace(m_file->GetFilePath());
    else if (IsSegmented())
        m_written += count;
}

void CZipStorage::WriteBuffered(const char* bytes, quint32 count)
{
    while (count > 0) {
        // A full buffer is written out only when more bytes arrive, so it may still be full on
        // return.
        if (m_buffered == m_writeBuffer.GetSize()) {
            const quint32 full = m_buffered;
            // Cleared before the write, so that a write that throws does not leave the same bytes
            // to be written again by a later Flush.
            m_buffered = 0;
            WriteOut(m_writeBuffer.GetBuffer(), full);
        }
        const quint32 room = m_writeBuffer.GetSize() - m_buffered;
        const quint32 taken = count < room ? count : room;
        std::memcpy(m_writeBuffer.GetBuffer() + m_buffered, bytes, taken);
        m_buffered += taken;
        bytes += taken;
        count -= taken;
    }
}

void CZipStorage::Write(const void* data, quint32 count, bool whole)
{
    if (!m_file || m_writeBuffer.GetSize() == 0)
        ThrowError(CZipException::GenericError);
    const char* bytes = static_cast<const char*>(data);
    if (!IsSegmented()) {
        WriteBuffered(bytes, count);
        return;
    }
    // A whole block, such as a header, must not be cut by a volume's end. Binary-split parts are
    // plain cuts of one stream, so there the request is ignored.
    if (whole && !IsBinarySplit()) {
        EnsureFreeSpace(count);
        WriteBuffered(bytes, count);
        return;
    }
    // With 100 bytes free and volumes of 200, a block of 250 goes out as pieces of 100 and 150.
    while (count > 0) {
        EnsureFreeSpace(1);
        const quint64 room = GetFreeInVolume();
        const quint32 piece = quint32(room < count ? room : count);
        WriteBuffered(bytes, piece);
        bytes += piece;
        count -= piece;
    }
}

void CZipStorage::Flush()
{
    if (m_buffered == 0 || !m_file)
        return;
    const quint32 count = m_buffered;
    m_buffered = 0;
    WriteOut(m_writeBuffer.GetBuffer(), count);
}

void CZipStorage::FlushFile()
{
    if (m_file && !IsReadOnly() && !m_file->IsClosed())
        m_file->Flush();
}

// Returns with the full count or throws; a short read is never passed back to the caller.
quint32 CZipStorage::Read(void* buffer, quint32 count, bool whole)
{
    if (count == 0)
        return 0;
    if (!m_file)
        ThrowError(CZipException::GenericError);
    Flush();
    char* out = static_cast<char*>(buffer);
    quint32 got = m_file->Read(out, count);
    if (got == count)
        return got;
    if (!IsSegmented())
        ThrowError(CZipException::BadZipFile);
    // A block that starts on the next volume, or (not whole, or any block
    // of a binary-split archive) one that goes on there.
    const bool spill = !whole || IsBinarySplit();
    while (got < count) {
        // For a whole block of 30 bytes, 0 bytes read means it starts on the next volume, but 10
        // read means it is cut and raises BadZipFile. The volumes must be existing ones, with
        // another still to come.
        if ((got > 0 && !spill) || !IsExisting() || m_currentVolume >= m_lastVolume)
            ThrowError(CZipException::BadZipFile);
        ChangeVolume(m_currentVolume + 1);
        got += m_file->Read(out + got, count - got);
    }
    return got;
}

// The offset in the whole stream at which a part begins: with parts of 100, 100 and 40 bytes, part
// 2 starts at 200.
quint64 CZipStorage::PartStart(quint32 part) const
{
    quint64 start = 0;
    for (quint32 i = 0; i < part && i < m_partSizes.size(); ++i)
        start += m_partSizes[i];
    return start;
}

quint64 CZipStorage::GetPosition() const
{
    if (!m_file)
        return 0;
    // Buffered bytes count as written, so the position is right without a flush.
    quint64 position = m_file->GetPosition() + m_buffered;
    if (IsBinarySplit())
        return position + PartStart(m_currentVolume) - m_leadingOffset;
    // Other than in a binary-split archive, positions are relative to the open volume, and the
    // leading bytes lie in volume 0 alone.
    return m_currentVolume == 0 ? position - m_leadingOffset : position;
}

void CZipStorage::Seek(quint64 offset)
{
    if (!m_file)
        ThrowError(CZipException::GenericError);
    Flush();
    quint64 target = offset + m_leadingOffset;
    // A sum smaller than one of its terms has wrapped past 64 bits, so the offset cannot be a real
    // one.
    if (target < offset)
        ThrowError(CZipException::BadZipFile);
    if (IsBinarySplit()) {
        // The part that holds the offset; the end of the last part is the
        // end of the archive.
        quint32 part = 0;
        // With parts of 100, 100 and 40 bytes, target 150 becomes offset 50 in part 1. Target 240,
        // the end of the archive, becomes offset 40 in part 2, and 241 raises BadZipFile.
        quint64 start = 0;
        const quint32 parts = IsExisting() ? m_lastVolume + 1 : m_currentVolume + 1;
        for (;; ++part) {
            if (part >= parts)
                ThrowError(CZipException::BadZipFile);
            // The part being written has no entry in m_partSizes until it is closed, so its size
            // comes from the file, which the flush above has brought up to date.
            const quint64 size =
                part == m_currentVolume && !IsExisting() ? m_file->GetLength() : m_partSizes[part];
            if (target < start + size || (part + 1 == parts && target == start + size))
                break;
            start += size;
        }
        ChangeVolume(part);
        target -= start;
    } else if (m_currentVolume != 0) {
        target = offset;
    }
    // Nothing the archive reads or rewrites lies past the end of its file; a
    // damaged offset must not make a memory file grow to reach it.
    if (target > m_file->GetLength() || m_file->Seek(qint64(target), CZipAbstractFile::Begin) != target)
        ThrowError(CZipException::BadZipFile);
}

void CZipStorage::SeekToEnd()
{
    if (!m_file)
        ThrowError(CZipException::GenericError);
    Flush();
    if (m_file->SeekToEnd() == ~quint64(0))
        ThrowError(CZipException::BadZipFile);
}

// The length of the open file without the leading bytes, with unflushed bytes included; 0 when the
// file is shorter than the leading offset.
quint64 CZipStorage::GetArchiveLength() const
{
    if (!m_file)
        return 0;
    const quint64 length = m_file->GetLength() + m_buffered;
    return length > m_leadingOffset ? length - m_leadingOffset : 0;
}

void CZipStorage::Truncate(quint64 offset)
{
    Flush();
    const quint64 length = offset + (m_currentVolume == 0 ? m_leadingOffset : 0);
    m_file->SetLength(length);
    // The space used in a split volume is measured from its new end, or later writes would start a
    // new volume too early.
    if (IsSegmented() && !IsSpanned())
        m_written = length;
    SeekToEnd();
}

// Finds the signature of the end of central directory record. For a single file the result counts
// from its first byte, with the leading offset not taken off; all ones means there is none.
quint64 CZipStorage::LocateEndRecord()
{
    Flush();
    const bool binary = IsBinarySplit();
    const quint64 length = binary ? PartStart(m_lastVolume) + m_partSizes[m_lastVolume] : m_file->GetLength();
    const quint64 window = length < kEndRecordSearchWindow ? length : kEndRecordSearchWindow;
    if (window < 4)
        return ~quint64(0);
    const quint64 start = length - window;
    // The whole window is kept, not just one block, so a signature lying across two blocks is
    // still found: its later bytes were read first.
    std::vector<uchar> tail(size_t(window), 0);
    // Read from the end in blocks of the locate-buffer size, as the search
    // goes backwards; the parts of a binary-split archive are one stream.
    quint64 end = window;
    while (end > 0) {
        const quint64 block = end < kLocateBufferSize ? end : kLocateBufferSize;
        const quint64 blockStart = end - block;
        if (binary) {
            Seek(start + blockStart);
            Read(tail.data() + blockStart, quint32(block), false);
        } else if (m_file->Seek(qint64(start + blockStart), CZipAbstractFile::Begin) != start + blockStart ||
                   m_file->Read(tail.data() + blockStart, quint32(block)) != block) {
            ThrowError(CZipException::BadZipFile);
        }
        // The last occurrence wins: stop at the first match from the end that
        // lies fully in what has been read so far.
        for (quint64 i = end; i-- > blockStart;) {
            if (i + 4 <= window && tail[i] == 0x50 && tail[i + 1] == 0x4B && tail[i + 2] == 0x05 &&
                tail[i + 3] == 0x06)
                return start + i;
        }
        end = blockStart;
    }
    return ~quint64(0);
}

// Called once the number of the last volume is known. Volume 0 makes the archive a plain one, and
// a higher number makes it segmented even if it was opened as a single file. A binary-split set
// already has its parts from Open, so its numbers are left alone.
void CZipStorage::SetLastVolume(quint32 volume)
{
    if (!IsBinarySplit())
        m_currentVolume = volume;
    if (volume == 0 && !IsBinarySplit()) {
        m_state &= ~kSegmentBits;
        m_namesHandler.reset();
        return;
    }
    // Other volumes are only reached through files the storage opens.
    if (!(m_state & AutoClose))
        ThrowError(CZipException::BadZipFile);
    // Nothing in the open mode told the kind of set, so the drive decides: removable means
    // spanned, otherwise split.
    if (!IsSegmented())
        m_state |= ZipOs::IsRemovableDrive(m_archivePath) ? Segmented | Spanned : Segmented | Split;
    if (IsSpanned()) {
        if (!m_spanCallback)
            ThrowError(CZipException::NoCallback);
        m_currentCallback = m_spanCallback;
    } else {
        if (!m_namesHandler)
            SetUpNamesHandler(IsBinarySplit());
        if (!IsBinarySplit())
            m_lastVolume = volume;
        m_currentCallback = m_splitCallback;
    }
    // An existing set is only read, so its write buffer is given up; Write raises an error when
    // the buffer's size is 0.
    m_writeBuffer.Release();
    m_buffered = 0;
}

// ---------------------------------------------------------------- volumes

quint64 CZipStorage::GetFreeInVolume() const
{
    // For a spanned volume the free space is refreshed after writing and already excludes what was
    // written, so only the buffered bytes are taken off.
    const quint64 used = (IsSpanned() ? 0 : m_written) + m_buffered;
    return m_freeSpace > used ? m_freeSpace - used : 0;
}

void CZipStorage::EnsureFreeSpace(quint64 count)
{
    while (GetFreeInVolume() < count) {
        // Without this case a whole block of 300 bytes with volumes of 200 would never fit, and
        // the loop would create the same empty volume again and again.
        if (!IsSpanned() && m_written == 0 && m_buffered == 0) {
            // An empty volume takes the block whatever its size.
            m_freeSpace = count;
            return;
        }
        NextVolume(count);
    }
}

// Asks the user for a volume through the callback, which may change the path; callers read it back
// with GetPath. The number shown is that of m_currentVolume, so callers set it beforehand. A
// refusal becomes an exception, which is also what ends the callers' retry loops.
void CZipStorage::CallCallback(quint64 bytesNeeded, int reason, const QString& path)
{
    if (!m_currentCallback)
        CZipException::Throw(CZipException::InternalError, path);
    m_currentCallback->Prepare(path, m_currentVolume + 1, reason);
    if (!m_currentCallback->Callback(bytesNeeded))
        CZipException::Throw(CZipException::AbortedDiskChange, m_currentCallback->GetPath());
}

void CZipStorage::CloseVolumeFile()
{
    if (m_ownFile.IsClosed())
        return;
    if (!IsExisting()) {
        m_ownFile.Flush();
        if (IsBinarySplit()) {
            // The length is recorded while the file is still open, because PartStart and Seek need
            // it afterwards. Parts of an existing set were measured in Open.
            if (m_partSizes.size() <= m_currentVolume)
                m_partSizes.resize(size_t(m_currentVolume) + 1, 0);
            m_partSizes[m_currentVolume] = m_ownFile.GetLength();
        }
    }
    m_ownFile.Close();
}

void CZipStorage::NextVolume(quint64 bytesNeeded)
{
    // The buffered bytes belong to the volume that is ending. Flushing also raises m_written,
    // which the next line tests.
    Flush();
    // A volume that has taken no bytes keeps its number, so the first call does not skip volume 0.
    const bool used = m_written > 0 || (IsSpanned() && !m_ownFile.IsClosed());
    if (used && m_currentVolume >= kLastVolumeNumber)
        ThrowError(CZipException::TooManyVolumes);
    CloseVolumeFile();
    if (used) {
        ++m_currentVolume;
        m_written = 0;
    }
    // Every disk of a spanned set holds the same file name, while split volumes get a numbered
    // one.
    QString name = IsSpanned() ? m_archivePath : VolumeName(m_currentVolume, false);
    if (m_currentCallback) {
        int reason = CZipVolumeChangeCallback::NeedForWrite;
        // The callback is asked again, with the reason of the last failure, until its path is free
        // and the file can be created. The existence test comes before Open, as kCreate would
        // truncate a file already there.
        for (;;) {
            CallCallback(bytesNeeded, reason, name);
            name = m_currentCallback->GetPath();
            if (ZipOs::PathExists(name) != 0) {
                reason = CZipVolumeChangeCallback::FileExists;
                continue;
            }
            // Disks are labelled from 1, so volume 0 gets "pkback# 001".
            if (IsSpanned() &&
                !ZipOs::SetVolumeLabel(name, CZipString::Format("pkback# %.3u", m_currentVolume + 1))) {
                reason = CZipVolumeChangeCallback::LabelFailed;
                continue;
            }
            if (!m_ownFile.Open(name, kCreate, false)) {
                reason = CZipVolumeChangeCallback::CreateFailed;
                continue;
            }
            break;
        }
        m_file = &m_ownFile;
        m_freeSpace = IsSpanned() ? ZipOs::GetFreeSpace(name) : m_volumeSize;
        return;
    }
    if (IsSpanned())
        CZipException::Throw(CZipException::InternalError, name);
    m_freeSpace = m_volumeSize;
    OpenOwn(name, kCreate);
}

// Makes another volume the open one, for reading. The new name is settled first, and the current
// file is closed only after that, so a refused or missing volume leaves the old one in use.
void CZipStorage::ChangeVolume(quint32 volume)
{
    if (volume == m_currentVolume || !IsSegmented())
        return;
    QString name;
    if (IsBinarySplit()) {
        if (IsExisting() ? volume > m_lastVolume : volume > m_currentVolume)
            ThrowError(CZipException::GenericError);
        name = VolumeName(volume, IsExisting());
    } else if (IsSpanned()) {
        const quint32 current = m_currentVolume;
        // CallCallback reports m_currentVolume, so the wanted number is put there for the call. It
        // is set back whether or not the call throws, since the old volume's file is still the
        // open one.
        m_currentVolume = volume;
        try {
            CallCallback(0, CZipVolumeChangeCallback::NeedForRead, m_archivePath);
        } catch (...) {
            m_currentVolume = current;
            throw;
        }
        m_currentVolume = current;
        name = m_currentCallback->GetPath();
    } else {
        // The last volume of an existing set has the archive's own extension: with m_lastVolume 2,
        // the names are doc.z01, doc.z02 and doc.zip.
        name =
            IsExisting() && volume == m_lastVolume
                ? m_namesHandler->GetVolumeName(m_archivePath, volume + 1, CZipSplitNamesHandler::LastVolume)
                : VolumeName(volume, false);
        if (m_currentCallback) {
            const quint32 current = m_currentVolume;
            m_currentVolume = volume;
            try {
                int reason = CZipVolumeChangeCallback::NeedForRead;
                for (;;) {
                    CallCallback(0, reason, name);
                    name = m_currentCallback->GetPath();
                    if (ZipOs::PathExists(name) == 1)
                        break;
                    reason = CZipVolumeChangeCallback::FileMissing;
                }
            } catch (...) {
                m_currentVolume = current;
                throw;
            }
            m_currentVolume = current;
        } else if (ZipOs::PathExists(name) != 1) {
            CZipException::Throw(CZipException::FileNotFound, name);
        }
    }
    CloseVolumeFile();
    OpenOwn(name, kOpenRead);
    // The number changes last, once the file it stands for is open.
    m_currentVolume = volume;
}

// Completes a split set. While a volume is being written it is not known to be the last, so it has
// a numbered name, such as doc.z03, and is renamed to doc.zip here.
QString CZipStorage::FinishLastVolume()
{
    QString finalName =
        m_namesHandler->GetVolumeName(m_archivePath, m_currentVolume + 1, CZipSplitNamesHandler::LastVolume);
    const QString current = m_ownFile.GetFilePath();
    if (m_currentCallback) {
        int reason = CZipVolumeChangeCallback::NeedForWrite;
        for (;;) {
            CallCallback(~quint64(0), reason, finalName);
            finalName = m_currentCallback->GetPath();
            // The name the volume already has is accepted although that file exists; no rename is
            // needed then.
            if (finalName == current || ZipOs::PathExists(finalName) == 0)
                break;
            reason = CZipVolumeChangeCallback::FileExists;
        }
    }
    // The file is closed before the rename, so it is no longer open when its name changes.
    m_ownFile.Flush();
    m_ownFile.Close();
    // Paths are case-sensitive here: only the same name is the same file.
    if (current != finalName) {
        // With no callback to ask, an existing file of the final name is replaced.
        if (!m_currentCallback && ZipOs::PathExists(finalName) != 0)
            ZipOs::RemoveFile(finalName, true, ZipOs::RemoveReadOnly);
        ZipOs::RenameFile(current, finalName);
    }
    return finalName;
}

// Sets the counters alone, without touching the file or the buffer. The buffered bytes must
// already be in the write buffer, since the next Flush writes that many from it.
void CZipStorage::SetConvertedLength(quint64 written, quint32 buffered)
{
    m_written = written;
    m_buffered = buffered;
}

void CZipStorage::ThrowError(int code) const
{
    CZipException::Throw(code, GetFilePath());
}
