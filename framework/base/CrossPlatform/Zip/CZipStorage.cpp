#include "Zip/CZipStorage.h"

#include "Zip/CZipAbstractFile.h"
#include "Zip/CZipException.h"
#include "Zip/ZipDefinitions.h"

#include <QtEndian>

#include <cstring>
#include <vector>

namespace {
constexpr int kModeReadOnlyBits = 3;
constexpr int kModeCreate = 4;
constexpr int kModeAppend = 8;
constexpr int kSegmentedModes = ZipOpenMode::Split | ZipOpenMode::BinarySplit | ZipOpenMode::Span;
} // namespace

void CZipStorage::Open(const QString& path, int mode)
{
    if (mode & kSegmentedModes)
        ThrowError(CZipException::GenericError);
    Reset();
    m_writeBuffer.Allocate(kWriteBufferSize);
    m_state = Opened | AutoClose;
    m_file = &m_ownFile;
    m_currentVolume = 0;
    if (mode & kModeCreate) {
        const int flags = (mode & kModeAppend)
                              ? CZipAbstractFile::ModeCreate | CZipAbstractFile::ModeNoTruncate |
                                    CZipAbstractFile::ShareDenyWrite | CZipAbstractFile::ModeReadWrite
                              : CZipAbstractFile::ModeCreate | CZipAbstractFile::ShareDenyWrite |
                                    CZipAbstractFile::ModeReadWrite;
        try {
            m_ownFile.Open(path, flags, true);
            if (mode & kModeAppend)
                m_ownFile.SeekToEnd();
        } catch (...) {
            Reset();
            throw;
        }
        return;
    }
    m_state |= Existing;
    const bool readOnly = (mode & kModeReadOnlyBits) == kModeReadOnlyBits;
    if (readOnly)
        m_state |= ReadOnly;
    const int flags = readOnly ? CZipAbstractFile::ModeNoTruncate | CZipAbstractFile::ShareDenyWrite
                               : CZipAbstractFile::ModeNoTruncate | CZipAbstractFile::ShareDenyWrite |
                                     CZipAbstractFile::ModeReadWrite;
    try {
        m_ownFile.Open(path, flags, true);
    } catch (...) {
        Reset();
        throw;
    }
}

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

QString CZipStorage::Close(bool finished, bool wantPath)
{
    QString path;
    try {
        if (m_file && finished) {
            Flush();
            if (!IsReadOnly() && !m_file->IsClosed())
                m_file->Flush();
        }
        if (wantPath)
            path = GetFilePath();
        if ((m_state & AutoClose) && !m_ownFile.IsClosed())
            m_ownFile.Close();
    } catch (...) {
        Reset();
        throw;
    }
    Reset();
    return path;
}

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
    if (count > 0)
        m_file->Write(data, count);
}

void CZipStorage::Write(const void* data, quint32 count, bool whole)
{
    Q_UNUSED(whole) // one volume: every block goes to the same file
    if (!m_file)
        ThrowError(CZipException::GenericError);
    const char* bytes = static_cast<const char*>(data);
    while (count > 0) {
        if (m_buffered == m_writeBuffer.GetSize()) {
            WriteOut(m_writeBuffer.GetBuffer(), m_buffered);
            m_buffered = 0;
        }
        const quint32 room = m_writeBuffer.GetSize() - m_buffered;
        const quint32 taken = count < room ? count : room;
        std::memcpy(m_writeBuffer.GetBuffer() + m_buffered, bytes, taken);
        m_buffered += taken;
        bytes += taken;
        count -= taken;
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

quint32 CZipStorage::Read(void* buffer, quint32 count, bool whole)
{
    Q_UNUSED(whole)
    if (count == 0)
        return 0;
    if (!m_file)
        ThrowError(CZipException::GenericError);
    Flush();
    const quint32 got = m_file->Read(buffer, count);
    if (got != count)
        ThrowError(CZipException::BadZipFile);
    return got;
}

quint64 CZipStorage::GetPosition() const
{
    if (!m_file)
        return 0;
    return m_file->GetPosition() + m_buffered - m_leadingOffset;
}

void CZipStorage::Seek(quint64 offset)
{
    if (!m_file)
        ThrowError(CZipException::GenericError);
    Flush();
    const quint64 target = offset + m_leadingOffset;
    // Nothing the archive reads or rewrites lies past the end of its file; a
    // damaged offset must not make a memory file grow to reach it.
    if (target < offset || target > m_file->GetLength() ||
        m_file->Seek(qint64(target), CZipAbstractFile::Begin) != target)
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
    m_file->SetLength(offset + m_leadingOffset);
    SeekToEnd();
}

quint64 CZipStorage::LocateEndRecord()
{
    Flush();
    const quint64 length = m_file->GetLength();
    const quint64 window = length < kEndRecordSearchWindow ? length : kEndRecordSearchWindow;
    if (window < 4)
        return ~quint64(0);
    const quint64 start = length - window;
    std::vector<uchar> tail(size_t(window), 0);
    // Read from the end in blocks of the locate-buffer size, as the search
    // goes backwards.
    quint64 end = window;
    while (end > 0) {
        const quint64 block = end < kLocateBufferSize ? end : kLocateBufferSize;
        const quint64 blockStart = end - block;
        if (m_file->Seek(qint64(start + blockStart), CZipAbstractFile::Begin) != start + blockStart ||
            m_file->Read(tail.data() + blockStart, quint32(block)) != block)
            ThrowError(CZipException::BadZipFile);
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

void CZipStorage::SetLastVolume(quint32 volume)
{
    if (volume != 0)
        ThrowError(CZipException::BadZipFile);
    m_currentVolume = 0;
}

void CZipStorage::ThrowError(int code) const
{
    CZipException::Throw(code, GetFilePath());
}
