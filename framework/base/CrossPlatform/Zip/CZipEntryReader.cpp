// Opening, reading, closing and extracting the entries of an open archive.
#include "Zip/CZipEntryReader.h"

#include "Zip/CZipArchive.h"
#include "Zip/CZipCallbackEndGuard.h"
#include "Zip/CZipCompressor.h"
#include "Zip/CZipCryptograph.h"
#include "Zip/CZipException.h"
#include "Zip/CZipExtractDestination.h"
#include "Zip/CZipFile.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipProgressCallback.h"
#include "Zip/ZipOs.h"

#include <algorithm>
#include <cerrno>
#include <vector>

// Judges the declared sizes before anything is decompressed. This bounds the real output as well,
// because the compressor delivers no more than the declared size.
void CZipEntryReader::CheckLimits(const CZipFileHeader& header)
{
    const quint64 size = header.GetUncompressedSize();
    const quint64 data = header.GetDataSize();
    // Subtracting avoids an overflowing sum, and the min keeps the difference from wrapping below
    // zero. With a total limit of 1000 and 900 already counted, an entry of 150 exceeds the
    // remaining 100 and is refused.
    if (size > m_archive.m_limits.maxEntrySize ||
        size > m_archive.m_limits.maxTotalSize -
                   std::min(m_archive.m_extractedTotal, m_archive.m_limits.maxTotalSize))
        m_archive.ThrowError(CZipException::BadZipFile);
    // The zero test comes first to avoid dividing by zero. The division rounds down: with a
    // maximum ratio of 1000, 999999 bytes from 1000 give 999 and pass, while 1000000 are refused.
    if (size > m_archive.m_limits.ratioFreeSize && (data == 0 || size / data >= m_archive.m_limits.maxRatio))
        m_archive.ThrowError(CZipException::BadZipFile);
}

// Entry state 0 means no entry is open and -1 means one is being read. False or an exception
// leaves the state at 0, so CloseEntryForReading is called only after true.
bool CZipEntryReader::OpenEntryForReading(ZipIndex index)
{
    if (m_archive.IsClosed() || !m_archive.m_centralDir.IsValidIndex(index) ||
        m_archive.m_storage.IsNewSegmented() || m_archive.m_entryState != 0)
        return false;
    // From here on the central directory holds an opened entry, so each failing path has to clear
    // it.
    m_archive.m_centralDir.OpenEntry(index);
    CZipFileHeader* header = m_archive.m_centralDir.GetOpenedEntry();
    const quint16 method = header->GetMethod();
    if (method != ZipMethod::Stored && method != ZipMethod::Deflate && method != ZipMethod::Bzip2) {
        m_archive.m_centralDir.ClearOpenedEntry();
        return false;
    }
    // Decryption starts before the compressor, since the encryption header lies in front of the
    // compressed data in the same storage.
    if (header->IsEncrypted()) {
        try {
            StartDecryption(*header);
        } catch (...) {
            m_archive.m_cryptograph.reset();
            m_archive.m_centralDir.ClearOpenedEntry();
            throw;
        }
    } else {
        // Drops any earlier cryptograph, so that the compressor gets null and reads the bytes as
        // they are.
        m_archive.m_cryptograph.reset();
    }
    try {
        CheckLimits(*header);
        m_archive.CreateCompressor(method);
        m_archive.m_compressor->StartDecompression(header, m_archive.m_cryptograph.get());
    } catch (...) {
        // CheckLimits can throw before a compressor has been created, hence the test.
        if (m_archive.m_compressor)
            m_archive.m_compressor->EndDecompression(true);
        m_archive.m_cryptograph.reset();
        m_archive.m_centralDir.ClearOpenedEntry();
        throw;
    }
    // The declared size counts from opening, so an entry closed half read still uses up its full
    // share of the total limit.
    m_archive.m_extractedTotal += header->GetUncompressedSize();
    m_archive.m_entryState = -1;
    return true;
}

void CZipEntryReader::StartDecryption(CZipFileHeader& header)
{
    // An empty password counts as none given and is refused before the storage is read.
    if (m_archive.m_password.GetSize() == 0)
        m_archive.ThrowError(CZipException::BadPassword);
    // The encryption header and trailer must fit in the entry.
    if (header.GetCompressedSize() < header.GetEncryptionOverhead())
        m_archive.ThrowError(CZipException::BadZipFile);
    m_archive.CreateCryptograph(header.GetEncryptionMethod());
    // CreateCryptograph has nothing to give for an entry whose method is None.
    if (!m_archive.m_cryptograph)
        m_archive.ThrowError(CZipException::BadZipFile);
    const bool ignoreCheck = m_archive.m_centralDir.GetIgnoredChecks() & CZipCentralDir::CheckPassword;
    if (!m_archive.m_cryptograph->InitDecode(m_archive.m_password, header, m_archive.m_storage, ignoreCheck))
        m_archive.ThrowError(CZipException::BadPassword);
}

// Zero stands for the end of the entry but also for no open entry, a null buffer or a zero count.
// Whether all data came is learned from CloseEntryForReading.
quint32 CZipEntryReader::ReadEntry(void* buffer, quint32 count)
{
    if (m_archive.m_entryState != -1 || !buffer || count == 0)
        return 0;
    return m_archive.m_compressor->DecompressBlock(buffer, count);
}

// Returns 1 when the entry was read whole, -1 when declared bytes were not delivered, and 0 when
// no entry was being read. After an exception the checks are skipped and the 1 says nothing about
// the data.
int CZipEntryReader::CloseEntryForReading(bool afterException)
{
    if (m_archive.m_entryState != -1)
        return 0;
    CZipFileHeader* header = m_archive.m_centralDir.GetOpenedEntry();
    int result = 1;
    bool badCrc = false;
    if (!afterException) {
        // The CRC and the trailer cover the whole data, so neither can be checked on a partly read
        // entry.
        if (m_archive.m_compressor->GetUncompressedLeft() > 0) {
            result = -1;
        } else {
            if (m_archive.m_cryptograph) {
                // The code covers every byte of the data, also those the
                // decompressor did not need; it is checked before the CRC.
                try {
                    // The trailer follows the compressed bytes, so the storage must be moved past
                    // them before FinishDecode reads it.
                    m_archive.m_compressor->SkipCompressedLeft();
                    m_archive.m_cryptograph->FinishDecode(*header, m_archive.m_storage);
                } catch (...) {
                    // The exception bypasses the closing steps below, so they are done here;
                    // otherwise the state would stay at -1 and block later opens.
                    m_archive.m_compressor->EndDecompression(true);
                    m_archive.m_cryptograph.reset();
                    m_archive.m_entryState = 0;
                    m_archive.m_centralDir.CloseEntry(true);
                    throw;
                }
            }
            if (!(m_archive.m_centralDir.GetIgnoredChecks() & CZipCentralDir::CheckDataCrc) &&
                !header->IsCrcIgnored() && m_archive.m_compressor->GetCrc() != header->GetCrc32())
                badCrc = true;
        }
    }
    m_archive.m_compressor->EndDecompression(afterException);
    m_archive.m_cryptograph.reset();
    m_archive.m_entryState = 0;
    // The descriptor follows the data only when all of them were read.
    m_archive.m_centralDir.CloseEntry(afterException || result != 1);
    // Raised only now, with the entry closed and the state back at 0, so the archive can go on to
    // another entry.
    if (badCrc)
        m_archive.ThrowError(CZipException::BadCrc);
    return result;
}

// Writes one entry to a file or makes its folder. It settles what is in the way, opens the entry,
// copies it in blocks, sets times and attributes and then closes the entry, which runs the final
// checks. False can also mean that the data are right but the times or attributes could not be
// set.
bool CZipEntryReader::ExtractEntry(ZipIndex index, const QString& folder, bool fullPath,
                                   const QString& newName, int flags, int bufferSize)
{
    if (bufferSize <= 0 || m_archive.IsClosed() || !m_archive.m_centralDir.IsValidIndex(index) ||
        m_archive.m_entryState != 0)
        return false;
    CZipFileHeader* header = m_archive.m_centralDir.GetAt(index);
    const QString name = header->GetFileName();
    CZipExtractDestination destination;
    destination.Open(folder, m_archive.RelativeExtractPath(name, fullPath, newName));

    CZipProgressCallback* callback = m_archive.GetCallback(CZipProgressCallback::Extract);
    if (callback)
        callback->Init(name, destination.GetPath());
    CZipCallbackEndGuard end(callback);

    // A folder returns before any entry is opened; its times and attributes are not set here.
    if (header->IsDirectory()) {
        if (callback)
            callback->SetTotal(0);
        destination.MakeFolder();
        return true;
    }

    const bool occupied = destination.Exists() != 0;
    if (occupied) {
        qint64 existing = 0;
        const qint64 entryTime = header->GetModificationTime();
        // Equal times keep the existing file: with 1000 on disk, an entry of 1000 is skipped and
        // one of 1001 replaces it. An entry without a time, or a file whose time cannot be read,
        // is not skipped.
        if ((flags & CZipArchive::ExtractKeepNewer) && entryTime > 0 &&
            destination.GetModificationTime(existing) && existing >= entryTime) {
            if (callback) {
                callback->SetTotal(header->GetUncompressedSize());
                // A skipped entry reports its whole size in one step, so the progress still
                // reaches the total.
                if (!callback->Advance(header->GetUncompressedSize()) || !callback->AdvanceLast())
                    m_archive.ThrowError(CZipException::AbortedSafely, destination.GetPath());
            }
            return true;
        }
    }
    // The entry is opened before anything in the way goes, so an entry that
    // cannot be read costs no file.
    if (!OpenEntryForReading(index))
        return false;
    if (occupied) {
        try {
            destination.Remove(flags);
        } catch (...) {
            // Without this the entry would stay open and OpenEntryForReading would refuse every
            // later one.
            CloseEntryForReading(true);
            throw;
        }
    }
    if (callback)
        callback->SetTotal(header->GetUncompressedSize());

    CZipFile file;
    bool created = false;
    try {
        // Asked after Remove, so that space it gave back can count.
        if (destination.GetFreeSpace() < header->GetUncompressedSize()) {
            errno = ENOSPC;
            m_archive.ThrowError(ENOSPC, destination.GetPath());
        }
        file.Attach(destination.CreateFile(), destination.GetPath());
        // Stays false if CreateFile throws, so the handler does not discard a file this call did
        // not make.
        created = true;
        std::vector<char> buffer(static_cast<size_t>(bufferSize));
        bool stopped = false;
        quint32 last = 0;
        for (;;) {
            last = ReadEntry(buffer.data(), quint32(bufferSize));
            if (last == 0)
                break;
            file.Write(buffer.data(), last);
            // The block is already written when the callback is asked, so a stop on the last block
            // still leaves complete data.
            if (callback && !callback->Advance(last)) {
                stopped = true;
                break;
            }
        }
        if (!stopped && callback && !callback->AdvanceLast())
            stopped = true;

        // Times and attributes go on the open file.
        const qint64 modification = header->GetModificationTime();
        const qint64 creation = header->GetCreationTime();
        const qint64 access = header->GetAccessTime();
        // Set after the last write, which would otherwise change the modification time again.
        const bool timesSet =
            ZipOs::SetFileTimes(file.GetOsHandle(), &modification, creation > 0 ? &creation : nullptr,
                                access > 0 ? &access : nullptr);
        const bool attributesSet =
            ZipOs::SetDescriptorAttributes(file.GetOsHandle(), header->GetSystemAttributes());
        file.Close();
        // Separates two kinds of stop. With 100000 bytes and full blocks of 65536, a stop after
        // the first leaves 34464 and aborts the action; after the second nothing is left, so the
        // entry is closed and checked as usual and the file is kept.
        if (stopped && m_archive.m_compressor->GetUncompressedLeft() > 0) {
            CloseEntryForReading(true);
            m_archive.ThrowError(CZipException::AbortedAction, destination.GetPath());
        }
        // A bad CRC or trailer throws from here with the state already at 0, so the handler skips
        // closing and only discards the file.
        const int closed = CloseEntryForReading(false);
        // The data ended before the declared size was reached.
        if (closed == -1)
            m_archive.ThrowError(CZipException::BadZipFile, destination.GetPath());
        if (stopped)
            m_archive.ThrowError(CZipException::AbortedSafely, destination.GetPath());
        return closed == 1 && timesSet && attributesSet;
    } catch (const CZipException& e) {
        if (m_archive.m_entryState == -1)
            CloseEntryForReading(true);
        // A file not known to be whole and right does not stay.
        if (created && e.GetCode() != CZipException::AbortedSafely) {
            // A failing Close must not replace the first error or prevent Discard, so its
            // exception is dropped and the original one is rethrown below.
            try {
                file.Close();
            } catch (const CZipException&) {
            }
            destination.Discard();
        }
        throw;
    }
}
