#include "Zip/CZipArchive.h"
#include "Zip/CZipArchiveEditor.h"

#include "Zip/CZipAbstractFile.h"
#include "Zip/CZipAddRequest.h"
#include "Zip/CZipCompatibility.h"
#include "Zip/CZipCompressor.h"
#include "Zip/CZipCryptograph.h"
#include "Zip/CZipException.h"
#include "Zip/CZipExtractDestination.h"
#include "Zip/CZipFile.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipPasswordGuard.h"
#include "Zip/CZipPathComponent.h"
#include "Zip/CZipProgressCallback.h"
#include "Zip/CZipString.h"
#include "Zip/ZipOs.h"

#include <cerrno>
#include <ctime>
#include <optional>
#include <vector>

namespace {

// Calls a callback's end notification when it leaves scope.
class CallbackEndGuard
{
public:
    explicit CallbackEndGuard(CZipProgressCallback* callback) : m_callback(callback) {}
    ~CallbackEndGuard()
    {
        if (m_callback)
            m_callback->CallbackEnd();
    }
    CallbackEndGuard(const CallbackEndGuard&) = delete;
    CallbackEndGuard& operator=(const CallbackEndGuard&) = delete;

private:
    CZipProgressCallback* m_callback;
};

} // namespace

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
    m_password.Release();
    m_entryState = 0;
    m_rootPath.clear();
    m_centralDir.Init();
    m_centralDir.SetIgnoredChecks(CZipCentralDir::CheckDefaultIgnored);
    m_systemCompatibility = ZipSystem::Dos;
    m_storeAllTimes = false;
    m_extractedTotal = 0;
    if (mode & 1) {
        try {
            m_centralDir.Read();
        } catch (...) {
            // The archive is not opened: nothing of it stays.
            m_centralDir.Init();
            m_storage.Close(false, false);
            throw;
        }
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
    const bool afterException = mode != CloseNormal;
    if (m_entryState == -1)
        CloseEntryForReading(afterException);
    else if (m_entryState == 1)
        CloseNewEntry(afterException);
    if (mode == CloseNormal)
        CommitChanges();
    bool wroteDirectory = false;
    if (mode != CloseAfterException && !m_storage.IsReadOnly() && !m_storage.IsExistingSegmented() &&
        !m_storage.IsOwnFileClosed()) {
        m_centralDir.Write();
        wroteDirectory = true;
    }
    qint64 newest = 0;
    if (updateTime) {
        for (ZipIndex i = 0; i < m_centralDir.GetCount(); ++i)
            newest = std::max(newest, m_centralDir.GetAt(i)->GetModificationTime());
    }
    m_centralDir.Init();
    m_compressor.reset();
    m_cryptograph.reset();
    const QString path = m_storage.Close(wroteDirectory, mode != CloseAfterException);
    m_password.Release();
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
    if (!m_compressor || !m_compressor->SupportsMethod(method))
        m_compressor = CZipCompressor::CreateCompressor(method, m_storage);
}

bool CZipArchive::CanModifyEntries() const
{
    return !IsClosed() && !m_storage.IsReadOnly() && !m_storage.IsExistingSegmented() && m_entryState == 0;
}

void CZipArchive::AutoFlush()
{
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

QString CZipArchive::RemoveRootPath(const CZipPathComponent& path) const
{
    if (m_rootPath.isEmpty())
        return path.GetFileName();
    const QString full = path.GetFullPath();
    QString root = m_rootPath;
    CZipString::TrimRightSeparators(root);
    const int length = root.size();
    const bool matches =
        full.size() >= length && (m_caseSensitive ? CZipString::CompareExact(full.left(length), root)
                                                  : CZipString::CollateNoCase(full.left(length), root)) == 0;
    if (!matches)
        return path.GetFileName();
    if (full.size() == length)
        return QString();
    if (!CZipString::IsSeparator(full.at(length)))
        return path.GetFileName();
    QString rest = full.mid(length);
    CZipString::TrimLeftSeparators(rest);
    return rest;
}

QString CZipArchive::PredictEntryName(const QString& filePath, bool fullPath, int kind) const
{
    if (filePath.isEmpty())
        return QString();
    const bool folder =
        kind == KindFolder || (kind == KindByTrailingSeparator && CZipString::EndsWithSeparator(filePath));
    QString path = filePath;
    CZipString::TrimRightSeparators(path);
    if (path.isEmpty())
        return QString();
    const CZipPathComponent component(path);
    QString name;
    if (fullPath)
        name = m_removeDriveLetter ? component.GetNoDrive() : path;
    else
        name = RemoveRootPath(component);
    CZipString::NormalizeSeparators(name);
    if (folder && !name.isEmpty())
        CZipString::AppendSeparator(name);
    return name;
}

QString CZipArchive::RelativeExtractPath(const QString& entryName, bool fullPath,
                                         const QString& newName) const
{
    QString part = newName.isEmpty() ? entryName : newName;
    CZipString::TrimRightSeparators(part);
    if (!CZipExtractDestination::IsSafeRelativePath(part))
        ThrowError(CZipException::BadZipFile, part);
    const CZipPathComponent component(part);
    QString relative = fullPath ? component.GetNoDrive() : RemoveRootPath(component);
    CZipString::NormalizeSeparators(relative);
    return relative;
}

QString CZipArchive::BuildExtractPath(const QString& entryName, const QString& folder, bool fullPath,
                                      const QString& newName) const
{
    if ((newName.isEmpty() ? entryName : newName).isEmpty())
        return folder;
    QString result = folder;
    if (!result.isEmpty())
        CZipString::AppendSeparator(result);
    return result + RelativeExtractPath(entryName, fullPath, newName);
}

// ---------------------------------------------------------------- extracting

void CZipArchive::CheckLimits(const CZipFileHeader& header)
{
    const quint64 size = header.GetUncompressedSize();
    const quint64 data = header.GetDataSize();
    if (size > m_limits.maxEntrySize ||
        size > m_limits.maxTotalSize - std::min(m_extractedTotal, m_limits.maxTotalSize))
        ThrowError(CZipException::BadZipFile);
    if (size > m_limits.ratioFreeSize && (data == 0 || size / data >= m_limits.maxRatio))
        ThrowError(CZipException::BadZipFile);
}

bool CZipArchive::OpenEntryForReading(ZipIndex index)
{
    if (IsClosed() || !m_centralDir.IsValidIndex(index) || m_storage.IsNewSegmented() || m_entryState != 0)
        return false;
    m_centralDir.OpenEntry(index);
    CZipFileHeader* header = m_centralDir.GetOpenedEntry();
    const quint16 method = header->GetMethod();
    if (method != ZipMethod::Stored && method != ZipMethod::Deflate && method != ZipMethod::Bzip2) {
        m_centralDir.ClearOpenedEntry();
        return false;
    }
    if (header->IsEncrypted()) {
        try {
            StartDecryption(*header);
        } catch (...) {
            m_cryptograph.reset();
            m_centralDir.ClearOpenedEntry();
            throw;
        }
    } else {
        m_cryptograph.reset();
    }
    try {
        CheckLimits(*header);
        CreateCompressor(method);
        m_compressor->StartDecompression(header, m_cryptograph.get());
    } catch (...) {
        if (m_compressor)
            m_compressor->EndDecompression(true);
        m_cryptograph.reset();
        m_centralDir.ClearOpenedEntry();
        throw;
    }
    m_extractedTotal += header->GetUncompressedSize();
    m_entryState = -1;
    return true;
}

void CZipArchive::StartDecryption(CZipFileHeader& header)
{
    if (m_password.GetSize() == 0)
        ThrowError(CZipException::BadPassword);
    // The encryption header and trailer must fit in the entry.
    if (header.GetCompressedSize() < header.GetEncryptionOverhead())
        ThrowError(CZipException::BadZipFile);
    CreateCryptograph(header.GetEncryptionMethod());
    if (!m_cryptograph)
        ThrowError(CZipException::BadZipFile);
    const bool ignoreCheck = m_centralDir.GetIgnoredChecks() & CZipCentralDir::CheckPassword;
    if (!m_cryptograph->InitDecode(m_password, header, m_storage, ignoreCheck))
        ThrowError(CZipException::BadPassword);
}

quint32 CZipArchive::ReadEntry(void* buffer, quint32 count)
{
    if (m_entryState != -1 || !buffer || count == 0)
        return 0;
    return m_compressor->DecompressBlock(buffer, count);
}

int CZipArchive::CloseEntryForReading(bool afterException)
{
    if (m_entryState != -1)
        return 0;
    CZipFileHeader* header = m_centralDir.GetOpenedEntry();
    int result = 1;
    bool badCrc = false;
    if (!afterException) {
        if (m_compressor->GetUncompressedLeft() > 0) {
            result = -1;
        } else {
            if (m_cryptograph) {
                // The code covers every byte of the data, also those the
                // decompressor did not need; it is checked before the CRC.
                try {
                    m_compressor->SkipCompressedLeft();
                    m_cryptograph->FinishDecode(*header, m_storage);
                } catch (...) {
                    m_compressor->EndDecompression(true);
                    m_cryptograph.reset();
                    m_entryState = 0;
                    m_centralDir.CloseEntry(true);
                    throw;
                }
            }
            if (!(m_centralDir.GetIgnoredChecks() & CZipCentralDir::CheckDataCrc) &&
                !header->IsCrcIgnored() && m_compressor->GetCrc() != header->GetCrc32())
                badCrc = true;
        }
    }
    m_compressor->EndDecompression(afterException);
    m_cryptograph.reset();
    m_entryState = 0;
    // The descriptor follows the data only when all of them were read.
    m_centralDir.CloseEntry(afterException || result != 1);
    if (badCrc)
        ThrowError(CZipException::BadCrc);
    return result;
}

bool CZipArchive::ExtractEntry(ZipIndex index, const QString& folder, bool fullPath, const QString& newName,
                               int flags, int bufferSize)
{
    if (bufferSize <= 0 || IsClosed() || !m_centralDir.IsValidIndex(index) || m_entryState != 0)
        return false;
    CZipFileHeader* header = m_centralDir.GetAt(index);
    const QString name = header->GetFileName();
    CZipExtractDestination destination;
    destination.Open(folder, RelativeExtractPath(name, fullPath, newName));

    CZipProgressCallback* callback = GetCallback(CZipProgressCallback::Extract);
    if (callback)
        callback->Init(name, destination.GetPath());
    CallbackEndGuard end(callback);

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
        if ((flags & ExtractKeepNewer) && entryTime > 0 && destination.GetModificationTime(existing) &&
            existing >= entryTime) {
            if (callback) {
                callback->SetTotal(header->GetUncompressedSize());
                if (!callback->Advance(header->GetUncompressedSize()) || !callback->AdvanceLast())
                    ThrowError(CZipException::AbortedSafely, destination.GetPath());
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
            CloseEntryForReading(true);
            throw;
        }
    }
    if (callback)
        callback->SetTotal(header->GetUncompressedSize());

    CZipFile file;
    bool created = false;
    try {
        if (destination.GetFreeSpace() < header->GetUncompressedSize()) {
            errno = ENOSPC;
            ThrowError(ENOSPC, destination.GetPath());
        }
        file.Attach(destination.CreateFile(), destination.GetPath());
        created = true;
        std::vector<char> buffer(static_cast<size_t>(bufferSize));
        bool stopped = false;
        quint32 last = 0;
        for (;;) {
            last = ReadEntry(buffer.data(), quint32(bufferSize));
            if (last == 0)
                break;
            file.Write(buffer.data(), last);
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
        const bool timesSet =
            ZipOs::SetFileTimes(file.GetOsHandle(), &modification, creation > 0 ? &creation : nullptr,
                                access > 0 ? &access : nullptr);
        const bool attributesSet =
            ZipOs::SetDescriptorAttributes(file.GetOsHandle(), header->GetSystemAttributes());
        file.Close();
        if (stopped && m_compressor->GetUncompressedLeft() > 0) {
            CloseEntryForReading(true);
            ThrowError(CZipException::AbortedAction, destination.GetPath());
        }
        const int closed = CloseEntryForReading(false);
        if (closed == -1)
            ThrowError(CZipException::BadZipFile, destination.GetPath());
        if (stopped)
            ThrowError(CZipException::AbortedSafely, destination.GetPath());
        return closed == 1 && timesSet && attributesSet;
    } catch (const CZipException& e) {
        if (m_entryState == -1)
            CloseEntryForReading(true);
        // A file not known to be whole and right does not stay.
        if (created && e.GetCode() != CZipException::AbortedSafely) {
            try {
                file.Close();
            } catch (const CZipException&) {
            }
            destination.Discard();
        }
        throw;
    }
}

// ---------------------------------------------------------------- adding

bool CZipArchive::IsCompressionEffective(const CZipFileHeader& header) const
{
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
    if (level == 0)
        header.SetMethod(ZipMethod::Stored);

    CreateCompressor(header.GetMethod());
    CZipFileHeader* added = m_centralDir.AddNewEntry(header, replaceIndex, level);
    try {
        m_replacing = replaceIndex != kZipNoEntry;
        if (m_replacing) {
            const quint64 start = m_storage.GetPosition();
            const quint64 needed = added->GetLocalSize() +
                                   added->GetDataDescriptorSize(added->IsEncrypted()) +
                                   added->GetLocalCompressedSize();
            MakeSpaceForReplace(replaceIndex, needed, added->GetFileName());
            m_replaceLeft = added->GetLocalUncompressedSize();
            m_replaceEnd = start + needed;
        }
        added->WriteLocal(m_storage);
        if (m_cryptograph)
            m_cryptograph->InitEncode(m_password, *added, m_storage);
        m_compressor->StartCompression(level, added, m_cryptograph.get());
    } catch (...) {
        m_replacing = false;
        if (replaceIndex != kZipNoEntry)
            m_centralDir.ClearOpenedEntry();
        else
            m_centralDir.RemoveEntry(m_centralDir.GetCount() - 1);
        throw;
    }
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
        m_replaceLeft -= count;
    }
    m_compressor->CompressBlock(data, count);
    return true;
}

bool CZipArchive::CloseNewEntry(bool afterException)
{
    if (m_entryState != 1)
        return false;
    m_entryState = 0;
    CZipFileHeader* header = m_centralDir.GetOpenedEntry();
    try {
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
    const bool useTemporary = (check && segmented) || (replacing && level != 0);
    quint64 length = 0;
    bool lengthKnown = false;
    if (storeSmall || noPasswordIfEmpty || useTemporary || check) {
        if (request.sourceFile) {
            length = request.sourceFile->GetLength();
            lengthKnown = true;
        } else {
            lengthKnown = ZipOs::GetFileSize(request.filePath, length);
        }
        if (!lengthKnown) {
            check = false;
            if (replacing)
                level = 0;
        } else if (storeSmall && length < 5) {
            level = 0;
            check = false;
        }
    }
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
    CallbackEndGuard end(callback);
    std::optional<CZipPasswordGuard> noPassword;
    if (request.flags & CZipAddRequest::NoPasswordForFolders)
        noPassword.emplace(*this);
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
        if (!diskFile.Open(request.filePath,
                           CZipAbstractFile::ModeRead | CZipAbstractFile::ShareDenyWrite |
                               CZipAbstractFile::ModeNoTruncate,
                           false))
            return false;
        source = &diskFile;
    }
    if (!lengthKnown)
        length = source->GetLength();
    header.SetLocalSizes(level == 0 ? length : 0, length);
    if (!OpenNewEntry(header, level, request.replaceIndex))
        return false;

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
            const quint32 got = source->Read(buffer.data(), quint32(buffer.size()));
            WriteNewEntry(buffer.data(), got);
            if (callback && !callback->Advance(got)) {
                char probe;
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
        if (m_entryState == 1)
            CloseNewEntry(true);
        if (callback)
            callback->CallbackEnd();
        throw;
    }
    if (callback)
        callback->CallbackEnd();

    if (check && !m_storage.IsSegmented()) {
        diskFile.Close();
        if (RemoveLastEntry(false)) {
            CZipAddRequest stored = request;
            stored.level = 0;
            stored.flags = CZipAddRequest::Restored;
            stored.entryName = header.GetFileName();
            return AddEntry(stored);
        }
    }
    return true;
}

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
    return CZipArchiveEditor(*this).CheckReplaceIndex(index);
}

void CZipArchive::MakeSpaceForReplace(ZipIndex index, quint64 needed, const QString& name)
{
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
    return CZipArchiveEditor(*this).AddThroughTemporary(request, header, level, check, length);
}

bool CZipArchive::CommitChanges()
{
    return CZipArchiveEditor(*this).CommitChanges();
}
