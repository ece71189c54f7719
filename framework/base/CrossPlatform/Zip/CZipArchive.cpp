/*
 * Opens, reads, extends and closes a zip archive over one storage and one central directory.
 * m_entryState rules what is allowed: 0 is idle, 1 means a new entry is being written, -1 an entry
 * is being read. AddEntry settles name, level and password of a file and adds it directly or
 * through a temporary archive; the direct way runs OpenNewEntry, WriteNewEntry for each block and
 * CloseNewEntry. Reading and changes to written entries are handed to CZipEntryReader and
 * CZipArchiveEditor. The directory is written when the archive is closed, or earlier by AutoFlush.
 */
#include "Zip/CZipArchive.h"
#include "Zip/CZipArchiveEditor.h"
#include "Zip/CZipCallbackEndGuard.h"
#include "Zip/CZipEntryNames.h"
#include "Zip/CZipEntryReader.h"

#include "Zip/CZipAbstractFile.h"
#include "Zip/CZipAddRequest.h"
#include "Zip/CZipCompatibility.h"
#include "Zip/CZipCompressor.h"
#include "Zip/CZipCryptograph.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFile.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipPasswordGuard.h"
#include "Zip/CZipProgressCallback.h"
#include "Zip/CZipString.h"
#include "Zip/ZipOs.h"

#include <ctime>
#include <optional>
#include <vector>

CZipArchive::CZipArchive() : m_centralDir(m_storage, this) {}

CZipArchive::~CZipArchive() = default;

void CZipArchive::ThrowError(int code, const QString& path) const
{
    if (!path.isEmpty())
        CZipException::Throw(code, path);
    CZipException::Throw(code, IsClosed() ? QString() : m_storage.GetFilePath());
}

// ---------------------------------------------------------------- opening

bool CZipArchive::OpenArchive(const QString& path, int mode, quint64 volumeSize)
{
    if (!IsClosed())
        return false;
    m_storage.SetSplitCallback(m_splitCallback);
    m_storage.SetSpanCallback(m_spanCallback);
    m_storage.Open(path, mode, volumeSize);
    OpenCommon(mode);
    return true;
}

bool CZipArchive::OpenArchiveFile(CZipAbstractFile& file, int mode)
{
    if (!IsClosed() || (mode != ZipOpenMode::Normal && mode != ZipOpenMode::Create))
        return false;
    m_storage.Open(file, mode);
    OpenCommon(mode);
    return true;
}

void CZipArchive::OpenCommon(int mode)
{
    // Everything that belongs to one archive starts afresh. A password set before opening is
    // therefore lost, while the compression method, the encryption method and the callbacks carry
    // over from the archive before.
    m_password.Release();
    m_entryState = 0;
    m_rootPath.clear();
    m_centralDir.Init();
    m_centralDir.SetIgnoredChecks(CZipCentralDir::CheckDefaultIgnored);
    m_systemCompatibility = ZipSystem::Dos;
    m_storeAllTimes = false;
    m_extractedTotal = 0;
    // Modes with the lowest bit set have a directory to read; for the others it stays empty.
    if (mode & 1) {
        try {
            m_centralDir.Read();
        } catch (...) {
            // The archive is not opened: nothing of it stays.
            m_centralDir.Init();
            m_storage.Close(false, false);
            throw;
        }
        // New entries follow the system of the first existing one, which also picks the code page
        // of the password; an unknown system leaves Dos.
        if (m_centralDir.GetCount() > 0) {
            const int system = m_centralDir.GetAt(0)->GetSystem();
            if (CZipCompatibility::IsKnownSystem(system))
                m_systemCompatibility = system;
        }
    }
}

QString CZipArchive::CloseArchive(int mode, bool updateTime)
{
    const bool open = !IsClosed();
    if (!open)
        return QString();
    // Any mode but CloseNormal abandons an entry that is still open instead of finishing it.
    const bool afterException = mode != CloseNormal;
    if (m_entryState == -1)
        CloseEntryForReading(afterException);
    else if (m_entryState == 1)
        CloseNewEntry(afterException);
    // The pending changes come before the directory, which has to describe the entries as they
    // finally lie in the file.
    if (mode == CloseNormal)
        CommitChanges();
    bool wroteDirectory = false;
    if (mode != CloseAfterException && !m_storage.IsReadOnly() && !m_storage.IsExistingSegmented() &&
        !m_storage.IsOwnFileClosed()) {
        m_centralDir.Write();
        wroteDirectory = true;
    }
    qint64 newest = 0;
    // Collected before Init empties the directory. An empty archive leaves newest at 0, and the
    // file then keeps its own time.
    if (updateTime) {
        for (ZipIndex i = 0; i < m_centralDir.GetCount(); ++i)
            newest = std::max(newest, m_centralDir.GetAt(i)->GetModificationTime());
    }
    m_centralDir.Init();
    m_compressor.reset();
    m_cryptograph.reset();
    const QString path = m_storage.Close(wroteDirectory, mode != CloseAfterException);
    m_password.Release();
    // Done after the storage is closed, as a later write would change the time again.
    if (updateTime && !path.isEmpty() && newest > 0)
        ZipOs::SetFileTimesByPath(path, &newest, nullptr, nullptr);
    return path;
}

QString CZipArchive::GetArchivePath() const
{
    if (IsClosed() || m_storage.IsOwnFileClosed())
        return QString();
    return m_storage.GetFilePath();
}

CZipFileHeader* CZipArchive::GetEntryHeader(ZipIndex index) const
{
    if (IsClosed())
        return nullptr;
    return m_centralDir.GetAt(index);
}

bool CZipArchive::GetEntryInfo(CZipFileHeader& header) const
{
    // The first entry serves as the sample; header is assigned from it, so changing its fields
    // does not rename or alter that entry.
    const CZipFileHeader* first = GetEntryHeader(0);
    if (!first)
        return false;
    header = *first;
    return true;
}

ZipIndex CZipArchive::FindEntry(const QString& name)
{
    if (IsClosed())
        return kZipNoEntry;
    return m_centralDir.FindEntry(name, m_caseSensitive, false);
}

// ---------------------------------------------------------------- settings

bool CZipArchive::SetCompressionMethod(quint16 method)
{
    // An entry being written already has its compressor and its header chosen by the old method.
    if (m_entryState == 1)
        return false;
    if (method != ZipMethod::Stored && method != ZipMethod::Deflate && method != ZipMethod::Bzip2)
        return false;
    m_compressionMethod = method;
    return true;
}

bool CZipArchive::SetEncryptionMethod(int method)
{
    if (m_entryState == 1)
        return false;
    if ((method < ZipEncryption::Standard || method > ZipEncryption::Aes256) && method != ZipEncryption::None)
        return false;
    m_encryptionMethod = method;
    return true;
}

bool CZipArchive::SetSystemCompatibility(int system)
{
    if (IsClosed() || m_entryState == 1 || !CZipCompatibility::IsKnownSystem(system))
        return false;
    // The stored password is not converted again: GetPassword would read its bytes in the new code
    // page, so the system should be chosen before the password.
    m_systemCompatibility = system;
    return true;
}

bool CZipArchive::SetPassword(const QString& password)
{
    if (m_entryState != 0)
        return false;
    if (password.isEmpty()) {
        m_password.Release();
        return true;
    }
    return ZipOs::TextToBytes(password, m_password,
                              CZipCompatibility::GetPasswordCodePage(m_systemCompatibility)) >= 0;
}

QString CZipArchive::GetPassword() const
{
    QString text;
    if (m_password.GetSize() > 0)
        ZipOs::BytesToText(m_password.GetBuffer(), m_password.GetSize(),
                           CZipCompatibility::GetPasswordCodePage(m_systemCompatibility), text);
    return text;
}

bool CZipArchive::WillEncrypt() const
{
    return m_password.GetSize() > 0 && m_encryptionMethod != ZipEncryption::None;
}

void CZipArchive::SetRootPath(const QString& path)
{
    if (IsClosed() || m_entryState != 0)
        return;
    m_rootPath = path;
    CZipString::TrimRightSeparators(m_rootPath);
}

void CZipArchive::SetCallback(CZipProgressCallback* callback, int mask)
{
    for (const int type : CZipProgressCallback::kTypes) {
        if (!(type & mask))
            continue;
        // The map keeps plain pointers, so a callback must outlive its registration; null removes
        // the types in the mask.
        if (callback)
            m_callbacks[type] = callback;
        else
            m_callbacks.erase(type);
    }
}

CZipProgressCallback* CZipArchive::GetCallback(int type) const
{
    const auto found = m_callbacks.find(type);
    if (found == m_callbacks.end())
        return nullptr;
    // One object may serve several types, so it is told the current one each time; the next
    // GetCallback may change the type again.
    found->second->SetType(type);
    return found->second;
}

void CZipArchive::CreateCryptograph(int encryptionMethod)
{
    if (m_cryptograph && m_cryptograph->CanHandle(encryptionMethod))
        return;
    m_cryptograph = CZipCryptograph::CreateCryptograph(encryptionMethod);
}

void CZipArchive::CreateCompressor(quint16 method)
{
    // The compressor is kept from entry to entry while it fits: the deflate one also serves stored
    // entries.
    if (!m_compressor || !m_compressor->SupportsMethod(method))
        m_compressor = CZipCompressor::CreateCompressor(method, m_storage);
}

bool CZipArchive::CanModifyEntries() const
{
    return !IsClosed() && !m_storage.IsReadOnly() && !m_storage.IsExistingSegmented() && m_entryState == 0;
}

void CZipArchive::AutoFlush()
{
    // With automatic flushing the directory is written after each added entry and not just at
    // closing. While modified entries wait, this is left to CloseArchive; a new volume set is
    // reopened instead of flushed.
    if (!m_autoFlush || IsClosed() || m_storage.IsReadOnly() || m_storage.IsExistingSegmented() ||
        m_centralDir.IsAnyEntryModified())
        return;
    m_centralDir.Write();
    m_storage.Flush();
    if (m_storage.IsNewSegmented())
        m_storage.Reopen();
    else
        m_storage.FlushFile();
}

// ---------------------------------------------------------------- names

CZipEntryNames CZipArchive::Names() const
{
    return CZipEntryNames(m_rootPath, m_caseSensitive, m_removeDriveLetter);
}

QString CZipArchive::PredictEntryName(const QString& filePath, bool fullPath, int kind) const
{
    const bool folder =
        kind == KindFolder || (kind == KindByTrailingSeparator && CZipString::EndsWithSeparator(filePath));
    return Names().EntryName(filePath, fullPath, folder);
}

QString CZipArchive::RelativeExtractPath(const QString& entryName, bool fullPath,
                                         const QString& newName) const
{
    const QString part = CZipEntryNames::ExtractedName(entryName, newName);
    const std::optional<QString> relative = Names().RelativeExtractPath(part, fullPath);
    // No value means the name gives no usable relative path; the exception then carries that name.
    if (!relative)
        ThrowError(CZipException::BadZipFile, part);
    return *relative;
}

QString CZipArchive::BuildExtractPath(const QString& entryName, const QString& folder, bool fullPath,
                                      const QString& newName) const
{
    // newName takes precedence; with both names empty the folder itself is the result, without a
    // separator added.
    if ((newName.isEmpty() ? entryName : newName).isEmpty())
        return folder;
    QString result = folder;
    if (!result.isEmpty())
        CZipString::AppendSeparator(result);
    return result + RelativeExtractPath(entryName, fullPath, newName);
}

// ---------------------------------------------------------------- extracting

bool CZipArchive::OpenEntryForReading(ZipIndex index)
{
    // The reader lasts only for this call, so what ReadEntry and CloseEntryForReading need later
    // must be kept in the archive.
    return CZipEntryReader(*this).OpenEntryForReading(index);
}

quint32 CZipArchive::ReadEntry(void* buffer, quint32 count)
{
    return CZipEntryReader(*this).ReadEntry(buffer, count);
}

int CZipArchive::CloseEntryForReading(bool afterException)
{
    return CZipEntryReader(*this).CloseEntryForReading(afterException);
}

bool CZipArchive::ExtractEntry(ZipIndex index, const QString& folder, bool fullPath, const QString& newName,
                               int flags, int bufferSize)
{
    return CZipEntryReader(*this).ExtractEntry(index, folder, fullPath, newName, flags, bufferSize);
}

// ---------------------------------------------------------------- adding

bool CZipArchive::IsCompressionEffective(const CZipFileHeader& header) const
{
    // Equal sizes still count as effective: 100 bytes that come out as 100 stay, while 105 would
    // let RemoveLastEntry remove the entry without force.
    return header.GetDataSize() <= header.GetUncompressedSize();
}

bool CZipArchive::RemoveLastEntry(bool force)
{
    if (IsClosed() || m_storage.IsReadOnly() || m_storage.IsExistingSegmented() || m_entryState != 0 ||
        m_centralDir.GetCount() == 0)
        return false;
    const CZipFileHeader* last = m_centralDir.GetAt(m_centralDir.GetCount() - 1);
    if (!force && IsCompressionEffective(*last))
        return false;
    // A new set is only cut on the volume being written.
    if (m_storage.IsSegmented() &&
        (m_storage.IsBinarySplit() ? m_storage.GetCurrentVolume() != 0
                                   : last->GetDiskStart() != m_storage.GetCurrentVolume()))
        return false;
    m_centralDir.RemoveLastEntry();
    return true;
}

bool CZipArchive::OpenNewEntry(CZipFileHeader& header, int level, ZipIndex replaceIndex)
{
    if (IsClosed() || m_storage.IsReadOnly() || m_storage.IsExistingSegmented() || m_entryState != 0)
        return false;
    if (!CheckReplaceIndex(replaceIndex))
        return false;
    if (header.GetSystem() != m_systemCompatibility)
        header.SetSystem(m_systemCompatibility);
    // Date and time both 0 stand for a header without a time; a header with either of them set
    // keeps its own.
    if (header.GetDosDate() == 0 && header.GetDosTime() == 0) {
        header.SetModificationTime(ZipOs::Now());
        if (m_storeAllTimes) {
            header.SetCreationTime(ZipOs::Now());
            header.SetAccessTime(ZipOs::Now());
        }
    }
    const bool folder = header.IsDirectory();
    QString name = header.GetFileName();
    if (name.isEmpty()) {
        // Counted before the entry is added: with 3 entries present the name is file3.
        header.SetFileName(
            CZipString::Format("file%llu", static_cast<unsigned long long>(m_centralDir.GetCount())));
    } else if (folder && !CZipString::EndsWithSeparator(name)) {
        header.SetFileName(name + CZipString::Separator);
    }
    if (WillEncrypt()) {
        header.SetEncryptionMethod(m_encryptionMethod);
        CreateCryptograph(m_encryptionMethod);
    } else {
        header.SetEncryptionMethod(ZipEncryption::None);
        // Must be empty for a plain entry, as the steps below and CloseNewEntry test the pointer
        // to decide on encryption.
        m_cryptograph.reset();
    }
    if (level < -1 || level > 9)
        level = -1;
    // An entry written into another's room must know its size: stored.
    if (replaceIndex != kZipNoEntry)
        level = 0;
    header.SetMethod(m_compressionMethod);
    if (level != 0 && m_compressionMethod == ZipMethod::Stored)
        level = 0;
    if (folder)
        level = 0;
    // Level and method must agree, since the compressor is created from the method: a level of 0
    // from any check above ends as Stored.
    if (level == 0)
        header.SetMethod(ZipMethod::Stored);

    CreateCompressor(header.GetMethod());
    // From here on the header to work with is the one the directory returns: the compressor writes
    // CRC and sizes into it, and WriteLocal puts it into the file.
    CZipFileHeader* added = m_centralDir.AddNewEntry(header, replaceIndex, level);
    try {
        m_replacing = replaceIndex != kZipNoEntry;
        if (m_replacing) {
            const quint64 start = m_storage.GetPosition();
            // With a local header of 50 bytes, no descriptor and 1000 bytes of data at position
            // 200, needed is 1050 and the entry must end at 1250.
            const quint64 needed = added->GetLocalSize() +
                                   added->GetDataDescriptorSize(added->IsEncrypted()) +
                                   added->GetLocalCompressedSize();
            MakeSpaceForReplace(replaceIndex, needed, added->GetFileName());
            m_replaceLeft = added->GetLocalUncompressedSize();
            m_replaceEnd = start + needed;
        }
        // The order is that of the file: local header, the leading bytes of the encryption, then
        // the data.
        added->WriteLocal(m_storage);
        if (m_cryptograph)
            m_cryptograph->InitEncode(m_password, *added, m_storage);
        m_compressor->StartCompression(level, added, m_cryptograph.get());
    } catch (...) {
        // A replaced entry keeps its place in the directory and is only no longer open; a new one
        // is the last and is taken out again.
        m_replacing = false;
        if (replaceIndex != kZipNoEntry)
            m_centralDir.ClearOpenedEntry();
        else
            m_centralDir.RemoveEntry(m_centralDir.GetCount() - 1);
        throw;
    }
    // Set last, so after a failure the archive is idle and there is no entry to close.
    m_entryState = 1;
    return true;
}

bool CZipArchive::WriteNewEntry(const void* data, quint32 count)
{
    if (m_entryState != 1)
        return false;
    if (m_replacing) {
        // More data than the room was made for would overwrite the next entry.
        if (count > m_replaceLeft)
            ThrowError(CZipException::InternalError);
        // Counts uncompressed bytes: after a room for 100 got 60 and 40, one byte more raises, and
        // CloseNewEntry demands that exactly 0 is left.
        m_replaceLeft -= count;
    }
    m_compressor->CompressBlock(data, count);
    return true;
}

bool CZipArchive::CloseNewEntry(bool afterException)
{
    if (m_entryState != 1)
        return false;
    // Cleared before the work, so when a step throws, a second CloseNewEntry(true) from a catch
    // block returns false instead of ending the entry twice.
    m_entryState = 0;
    CZipFileHeader* header = m_centralDir.GetOpenedEntry();
    try {
        // EndCompression writes the last data, so it must run before FinishEncode adds the code
        // and before the directory closes the entry with its final sizes.
        m_compressor->EndCompression(afterException);
        if (afterException) {
            m_centralDir.ClearOpenedEntry();
        } else {
            if (m_cryptograph)
                m_cryptograph->FinishEncode(*header, m_storage);
            m_centralDir.CloseNewEntry();
            if (m_replacing && (m_replaceLeft != 0 || m_storage.GetPosition() != m_replaceEnd))
                ThrowError(CZipException::InternalError);
        }
        m_replacing = false;
    } catch (...) {
        m_replacing = false;
        m_cryptograph.reset();
        m_centralDir.ClearOpenedEntry();
        throw;
    }
    m_cryptograph.reset();
    if (!afterException)
        AutoFlush();
    return true;
}

bool CZipArchive::AddFile(const QString& path, int level, bool fullPath, int flags, int bufferSize)
{
    CZipAddRequest request(path, fullPath);
    request.level = level;
    request.flags = flags;
    request.bufferSize = bufferSize;
    return AddEntry(request);
}

bool CZipArchive::AddFileAs(const QString& path, const QString& entryName, int level, int flags,
                            int bufferSize)
{
    CZipAddRequest request(path);
    request.entryName = entryName;
    request.level = level;
    request.flags = flags;
    request.bufferSize = bufferSize;
    return AddEntry(request);
}

bool CZipArchive::AddEntry(CZipAddRequest& request)
{
    if (m_bufferSize == 0 || request.bufferSize <= 0 || IsClosed() || m_storage.IsReadOnly() ||
        m_storage.IsExistingSegmented() || m_entryState != 0)
        return false;
    if (request.sourceFile) {
        request.filePath = request.sourceFile->GetFilePath();
    } else {
        CZipString::TrimRightSeparators(request.filePath);
        if (request.filePath.isEmpty())
            return false;
    }
    const bool segmented = m_storage.IsSegmented();
    if (!CheckReplaceIndex(request.replaceIndex))
        return false;
    const bool replacing = request.replaceIndex != kZipNoEntry;

    // These defaults hold for a sourceFile, for which the file system is not asked; for a path the
    // real values replace them.
    quint32 attributes = ZipAttribute::Archive;
    qint64 modification = ZipOs::Now();
    qint64 creation = 0;
    qint64 access = 0;
    if (!request.sourceFile) {
        if (!ZipOs::GetFileAttributes(request.filePath, attributes))
            ThrowError(CZipException::FileError, request.filePath);
        ZipOs::GetFileTimes(request.filePath, modification, m_storeAllTimes ? &creation : nullptr,
                            m_storeAllTimes ? &access : nullptr);
    } else if (m_storeAllTimes) {
        creation = access = modification;
    }

    CZipFileHeader header;
    header.SetSystem(m_systemCompatibility);
    header.SetSystemAttributes(attributes);
    const bool folder = attributes & ZipAttribute::Directory;
    const QString name = request.entryName.isEmpty() ? PredictEntryName(request.filePath, request.fullPath,
                                                                        folder ? KindFolder : KindFile)
                                                     : request.entryName;
    header.SetFileName(name);
    header.SetModificationTime(modification);
    if (m_storeAllTimes) {
        header.SetCreationTime(creation);
        header.SetAccessTime(access);
    }
    if (folder)
        return AddFolder(request, header);

    int level = m_compressionMethod == ZipMethod::Stored ? 0 : request.level;
    bool check = (request.flags & CZipAddRequest::CheckCompression) && level != 0;
    const bool storeSmall = (request.flags & CZipAddRequest::StoreSmall) && level != 0;
    const bool noPasswordIfEmpty = (request.flags & CZipAddRequest::NoPasswordForEmpty) && WillEncrypt();
    // A temporary archive is needed where a result cannot be taken back or its size must be known
    // first: compressed data in a volume set that may turn out too large, and compressed data put
    // into another entry's room.
    const bool useTemporary = (check && segmented) || (replacing && level != 0);
    quint64 length = 0;
    bool lengthKnown = false;
    // The length is looked up only if a rule depends on it; otherwise AddFileData asks the opened
    // file.
    if (storeSmall || noPasswordIfEmpty || useTemporary || check) {
        if (request.sourceFile) {
            length = request.sourceFile->GetLength();
            lengthKnown = true;
        } else {
            lengthKnown = ZipOs::GetFileSize(request.filePath, length);
        }
        if (!lengthKnown) {
            check = false;
            // Without a length the temporary archive is not used, and a replacement can then only
            // be stored.
            if (replacing)
                level = 0;
        } else if (storeSmall && length < 5) {
            // 4 bytes are stored, 5 are still compressed.
            level = 0;
            check = false;
        }
    }
    // Declared out here so that the guard lasts until the data are added, whichever way is taken.
    std::optional<CZipPasswordGuard> noPassword;
    if (noPasswordIfEmpty && lengthKnown && length == 0)
        noPassword.emplace(*this);
    if (useTemporary && lengthKnown)
        return AddThroughTemporary(request, header, level, check, length);
    return AddFileData(request, header, level, check, lengthKnown, length);
}

bool CZipArchive::AddFolder(CZipAddRequest& request, CZipFileHeader& header)
{
    CZipProgressCallback* callback = GetCallback(CZipProgressCallback::Add);
    if (callback) {
        callback->Init(header.GetFileName(), request.filePath);
        callback->SetTotal(0);
    }
    CZipCallbackEndGuard end(callback);
    std::optional<CZipPasswordGuard> noPassword;
    if (request.flags & CZipAddRequest::NoPasswordForFolders)
        noPassword.emplace(*this);
    // A folder has no data, so the entry is opened and closed without WriteNewEntry in between.
    if (!OpenNewEntry(header, 0, request.replaceIndex))
        return false;
    try {
        CloseNewEntry(false);
    } catch (...) {
        CloseNewEntry(true);
        throw;
    }
    return true;
}

bool CZipArchive::AddFileData(CZipAddRequest& request, CZipFileHeader& header, int level, bool check,
                              bool lengthKnown, quint64 length)
{
    CZipFile diskFile;
    CZipAbstractFile* source = request.sourceFile;
    if (source) {
        source->SeekToBegin();
    } else {
        // With raise false a file that cannot be opened gives false; attributes that cannot be
        // read have already raised in AddEntry.
        if (!diskFile.Open(request.filePath,
                           CZipAbstractFile::ModeRead | CZipAbstractFile::ShareDenyWrite |
                               CZipAbstractFile::ModeNoTruncate,
                           false))
            return false;
        source = &diskFile;
    }
    if (!lengthKnown)
        length = source->GetLength();
    // Only a stored entry knows its compressed size in advance; OpenNewEntry measures the room for
    // a replacement by these values.
    header.SetLocalSizes(level == 0 ? length : 0, length);
    if (!OpenNewEntry(header, level, request.replaceIndex))
        return false;

    // Restored has several bits, so all of them are compared, not just one.
    const bool restoring = (request.flags & CZipAddRequest::Restored) == CZipAddRequest::Restored;
    CZipProgressCallback* callback =
        GetCallback(restoring ? CZipProgressCallback::AddStore : CZipProgressCallback::Add);
    if (callback) {
        callback->Init(m_centralDir.GetOpenedEntry()->GetFileName(), request.filePath);
        callback->SetTotal(length);
    }
    try {
        std::vector<char> buffer(static_cast<size_t>(request.bufferSize));
        for (;;) {
            // A short read marks the end. A file of 131072 bytes with a buffer of 65536 takes
            // three reads: two full ones and one of 0.
            const quint32 got = source->Read(buffer.data(), quint32(buffer.size()));
            WriteNewEntry(buffer.data(), got);
            if (callback && !callback->Advance(got)) {
                char probe;
                // Tells a stop in the middle from one after the last byte. The byte taken by the
                // probe is not missed, since StopWhileAdding always throws.
                const bool complete = got < buffer.size() || source->Read(&probe, 1) == 0;
                StopWhileAdding(complete, m_storage.IsSegmented() || request.replaceIndex != kZipNoEntry,
                                callback);
            }
            if (got < buffer.size())
                break;
        }
        if (callback && !callback->AdvanceLast())
            StopWhileAdding(true, m_storage.IsSegmented(), callback);
        CloseNewEntry(false);
    } catch (...) {
        // StopWhileAdding may have closed the entry already.
        if (m_entryState == 1)
            CloseNewEntry(true);
        if (callback)
            callback->CallbackEnd();
        throw;
    }
    if (callback)
        callback->CallbackEnd();

    if (check && !m_storage.IsSegmented()) {
        // Closed first because the second round opens the same path again.
        diskFile.Close();
        if (RemoveLastEntry(false)) {
            CZipAddRequest stored = request;
            stored.level = 0;
            // Neither this flag nor level 0 asks for the check, so the entry is added again just
            // once. Its name is fixed to the one already used.
            stored.flags = CZipAddRequest::Restored;
            stored.entryName = header.GetFileName();
            return AddEntry(stored);
        }
    }
    return true;
}

// Ends in an exception on every path. AbortedSafely means the archive can go on: the partial entry
// was removed, or the file was complete and stays. AbortedAction means that written data could not
// be taken back or that closing failed.
void CZipArchive::StopWhileAdding(bool complete, bool segmentedOrReplacing, CZipProgressCallback* callback)
{
    Q_UNUSED(callback)
    if (!complete) {
        if (segmentedOrReplacing) {
            CloseNewEntry(true);
            ThrowError(CZipException::AbortedAction);
        }
        CloseNewEntry(true);
        m_centralDir.RemoveLastEntry();
        ThrowError(CZipException::AbortedSafely);
    }
    // The file was in fact complete: the entry stays.
    try {
        if (!CloseNewEntry(false))
            ThrowError(CZipException::AbortedAction);
    } catch (const CZipException& e) {
        if (e.GetCode() != CZipException::AbortedAction && m_entryState == 1)
            CloseNewEntry(true);
        ThrowError(CZipException::AbortedAction);
    }
    ThrowError(CZipException::AbortedSafely);
}

// ---- changing written entries (CZipArchiveEditor) ----

bool CZipArchive::EntriesTileTheFile()
{
    return CZipArchiveEditor(*this).EntriesTileTheFile();
}

bool CZipArchive::CheckReplaceIndex(ZipIndex& index)
{
    // The index is passed on by reference, so the caller goes on with the value the editor leaves
    // in it.
    return CZipArchiveEditor(*this).CheckReplaceIndex(index);
}

void CZipArchive::MakeSpaceForReplace(ZipIndex index, quint64 needed, const QString& name)
{
    // Called by OpenNewEntry before the local header is written, as the room must exist first.
    CZipArchiveEditor(*this).MakeSpaceForReplace(index, needed, name);
}

void CZipArchive::MoveData(quint64 start, quint64 end, quint64 amount, CZipProgressCallback* callback,
                           bool up, bool lastReport)
{
    CZipArchiveEditor(*this).MoveData(start, end, amount, callback, up, lastReport);
}

bool CZipArchive::CopyEntryFrom(CZipArchive& source, ZipIndex replaceIndex, CZipProgressCallback* callback)
{
    return CZipArchiveEditor(*this).CopyEntryFrom(source, replaceIndex, callback);
}

bool CZipArchive::AddThroughTemporary(CZipAddRequest& request, CZipFileHeader& header, int level, bool check,
                                      quint64 length)
{
    // AddEntry comes here only with a known length.
    return CZipArchiveEditor(*this).AddThroughTemporary(request, header, level, check, length);
}

bool CZipArchive::CommitChanges()
{
    // CloseArchive calls it after an open entry has been closed.
    return CZipArchiveEditor(*this).CommitChanges();
}
