/*
 * Keeps the records of a sample store in a file of the staging data folder that is mapped into
 * memory, and manages that file from naming to deletion. An append asks EnsureCapacity for room,
 * which may enlarge the file through Grow and IncreaseStorageBytes and map it anew, so pointers
 * into the mapping do not survive it. The pointers and m_lastIndex describe the current mapping,
 * and m_count must match m_end for fixed-size records. Save writes the file's name and the count;
 * Load claims and maps that file again.
 */
#include "DataStore/Storage/ZStorageCacheBase.h"

#include "DataStore/Storage/StagingFileNames.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "Platform/ZMappedFile.h"

#include <QDebug>
#include <QDir>
#include <QDomElement>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

constexpr int kDataSubfolder = 2;
constexpr uint64_t kMinimumBackOffBytes = 1000;

const QString kFileNameAttribute = QStringLiteral("FileName");
const QString kCountAttribute = QStringLiteral("DataCacheDataSize");

// Process-wide counter of generated file names; stores may be created on any thread.
std::atomic<uint32_t> g_fileCounter{0};
IMappedFileFactory* g_fileFactory = nullptr;
constexpr uint32_t kDefaultReadAheadWindow = 65536;
std::atomic<uint32_t> g_readAheadWindow{kDefaultReadAheadWindow};

IMappedFileFactory& FileFactory()
{
    static ZMappedFileFactory real;
    return g_fileFactory != nullptr ? *g_fileFactory : real;
}

// The staging folder as the document layer set it; empty while none is set.
QString StagingFolderPath()
{
    // The path of an empty name, less its last character, which has to be the separator. An empty
    // probe gives left(-1), which returns the whole, empty string.
    const QString probe = GetStagingFilePath(QString());
    return probe.left(probe.size() - 1);
}

QString DataFolderPath(const QString& staging)
{
    return staging + QLatin1Char('/') + GetStagingSubfolderName(kDataSubfolder);
}

} // namespace

void ZStorageCacheBase::SetFileFactory(IMappedFileFactory* factory)
{
    g_fileFactory = factory;
}

void ZStorageCacheBase::SetReadAheadWindow(uint32_t records)
{
    g_readAheadWindow.store(records == 0 ? kDefaultReadAheadWindow : records, std::memory_order_relaxed);
}

uint32_t ZStorageCacheBase::GetReadAheadWindow()
{
    return g_readAheadWindow.load(std::memory_order_relaxed);
}

// With the default window and 200000 records, a read ending at 1000 advises 1000 to 66536. Reads
// ending before 33768 then do nothing. One ending there is past the first half, so the window
// becomes 33768 to 99304 and the system is asked for 66536 to 99304.
void ZStorageCacheBase::ReadAheadAfter(uint32_t first, uint32_t count) const
{
    if (!m_file || !m_begin || count == 0)
        return;
    const uint64_t end = uint64_t(first) + count;
    if (end >= m_count)
        return;
    const uint32_t start = m_readAheadStart.load(std::memory_order_relaxed);
    const uint32_t stop = m_readAheadEnd.load(std::memory_order_relaxed);
    // Inside the first half of the window advised last: it is still ahead.
    if (end >= start && end < stop && end - start < (uint64_t(stop) - start) / 2)
        return;
    // The window starts where this read ended, unless that part was advised already.
    const uint32_t from = (end >= start && end < stop) ? stop : uint32_t(end);
    const uint32_t to = uint32_t(std::min<uint64_t>(m_count, uint64_t(end) + GetReadAheadWindow()));
    if (from >= to)
        return;
    m_readAheadStart.store(uint32_t(end), std::memory_order_relaxed);
    m_readAheadEnd.store(to, std::memory_order_relaxed);
    // Records advised since the file was opened are in the system's cache
    // or on their way there: a reader going over them again (a redraw of
    // the same run) asks for the rest only, and mostly makes no call.
    const uint32_t doneFrom = m_advisedFrom.load(std::memory_order_relaxed);
    const uint32_t doneTo = m_advisedTo.load(std::memory_order_relaxed);
    uint32_t askFrom = from;
    uint32_t askTo = to;
    // Cuts off the ends that the advised span covers already. Going back to a read ending at 1000
    // after the example above wants 1000 to 66536, all within 1000 to 99304, so both ends meet at
    // 66536 and no call is made.
    if (askFrom >= doneFrom && askFrom < doneTo)
        askFrom = std::min(doneTo, askTo);
    if (askTo > doneFrom && askTo <= doneTo)
        askTo = std::max(doneFrom, askFrom);
    if (askFrom >= askTo)
        return;
    // The advised span grows while the advice touches it, else starts anew
    // where the reader jumped to.
    const bool joins = doneFrom < doneTo && askTo >= doneFrom && askFrom <= doneTo;
    m_advisedFrom.store(joins ? std::min(doneFrom, askFrom) : askFrom, std::memory_order_relaxed);
    m_advisedTo.store(joins ? std::max(doneTo, askTo) : askTo, std::memory_order_relaxed);
    m_file->AdviseWillRead(qint64(askFrom) * m_recordSize, qint64(askTo - askFrom) * m_recordSize);
}

ZStorageCacheBase::ZStorageCacheBase() = default;

ZStorageCacheBase::ZStorageCacheBase(bool keepTrailingEmpty, uint32_t recordSize)
    : m_recordSize(recordSize), m_keepTrailingEmpty(keepTrailingEmpty)
{
}

ZStorageCacheBase::~ZStorageCacheBase()
{
    // The file goes first: its deletion needs m_filePath, and the claim is held until it is gone.
    // ReleaseFile runs in this class's version here, as the derived part is already destroyed.
    LetGoOfFile();
    ForgetFileName();
}

void ZStorageCacheBase::ForgetFileName()
{
    ReleaseStagedFile(m_claimedPath, this);
    m_claimedPath.clear();
    m_fileName.clear();
    m_filePath.clear();
    m_shortName.clear();
}

void ZStorageCacheBase::LetGoOfFile()
{
    // A temporary store's file is deleted in any case, an ordinary one's if
    // DeleteStorageFilesOnClose agrees. With neither flag set the file stays on disk.
    if (m_deleteFileOnDestroy || m_temporary) {
        ZStorageCacheBase::Clear();
        ReleaseFile(DeleteStorageFilesOnClose() || m_temporary);
    } else {
        ReleaseFile(false);
    }
}

uint64_t ZStorageCacheBase::BytesForCount(uint64_t count) const
{
    return HasFixedRecordSize() ? count * m_recordSize : 0;
}

uint32_t ZStorageCacheBase::CountForBytes(uint64_t bytes) const
{
    if (!HasFixedRecordSize() || m_recordSize == 0)
        return NoIndex;
    // Capped one below NoIndex, so that a count cannot be mistaken for that marker.
    return static_cast<uint32_t>(std::min<uint64_t>(bytes / m_recordSize, NoIndex - 1));
}

uchar* ZStorageCacheBase::EndOfData() const
{
    return m_begin == nullptr ? nullptr : m_begin + BytesForCount(m_count);
}

uint32_t ZStorageCacheBase::CountFromEnd() const
{
    if (m_begin == nullptr || m_end <= m_begin || m_recordSize == 0)
        return 0;
    return static_cast<uint32_t>(uint64_t(m_end - m_begin) / m_recordSize);
}

// 12000 bytes of 12-byte records give 999. Less than one record gives -1, which makes
// EnsureCapacity grow even for index 0.
int64_t ZStorageCacheBase::LastIndexForBytes(uint64_t bytes) const
{
    if (!HasFixedRecordSize() || m_recordSize == 0)
        return -1;
    return int64_t(bytes / m_recordSize) - 1;
}

uint64_t ZStorageCacheBase::GetCapacityBytes() const
{
    return m_begin == nullptr ? 0 : uint64_t(m_capacityEnd - m_begin);
}

bool ZStorageCacheBase::Reserve(uint32_t count)
{
    const uint64_t records = std::clamp(count, MinReserveCount, MaxReserveCount);
    const uint64_t bytes = records * m_recordSize;
    return IncreaseStorageBytes(bytes, bytes);
}

// Doubling keeps remappings rare while records are appended one by one. With 12-byte records,
// index 1000 needs 12000 bytes and asks for 24000, room up to index 1999; index 0 needs 0 and asks
// for MinReserveCount records.
bool ZStorageCacheBase::Grow(uint32_t count)
{
    if (!HasFixedRecordSize())
        return false;
    // An unmapped store asked for its first record starts with the smallest reservation.
    const uint64_t must = BytesForCount(count);
    const uint64_t wanted = std::max(2 * must, BytesForCount(MinReserveCount));
    return IncreaseStorageBytes(std::min(wanted, MaxStorageBytes), must);
}

// Grow may succeed without reaching the index, since its must size ends just before that record,
// so the index is tested again afterwards. After false the caller must not write.
bool ZStorageCacheBase::EnsureCapacity(uint32_t count, bool throughFile)
{
    if (int64_t(count) > m_lastIndex) {
        m_growingForFileWrite = throughFile;
        const bool grown = Grow(count);
        m_growingForFileWrite = false;
        // The back-off of a growth may stop below the record that is needed.
        if (!grown || int64_t(count) > m_lastIndex)
            return false;
    }
    // Done even when nothing grew, because an earlier call with throughFile may have left the room
    // unpopulated.
    if (!throughFile)
        PopulateRoom();
    return true;
}

void ZStorageCacheBase::PopulateRoom()
{
    const uint64_t capacity = GetCapacityBytes();
    if (m_file == nullptr || m_populateFrom >= capacity)
        return;
    m_file->Populate(qint64(m_populateFrom), qint64(capacity - m_populateFrom));
    m_populateFrom = capacity;
}

// The caller must have secured the room first, since the memcpy at the end checks no bounds.
// Records are read back through the mapping, so it has to show what WriteAt puts into the file.
void ZStorageCacheBase::CopyIntoMapping(uchar* at, const void* data, uint64_t bytes)
{
    if (GoesThroughFile(bytes) && m_file && m_begin != nullptr && at >= m_begin &&
        bytes <= uint64_t(m_capacityEnd - at) && m_file->WriteAt(qint64(at - m_begin), data, qint64(bytes))) {
        // Written at no fault: nothing below the block's end needs populating
        // when nothing before it was waiting.
        const uint64_t offset = uint64_t(at - m_begin);
        // A block of 70000 bytes at offset 1000 moves m_populateFrom from 1000 to 71000. Had it
        // been 500, the bytes from 500 to 1000 would still be waiting, so it would stay.
        if (m_populateFrom >= offset)
            m_populateFrom = std::max(m_populateFrom, offset + bytes);
        return;
    }
    std::memcpy(at, data, bytes);
}

// Makes the name once, but builds the path again on each call from the current staging folder. A
// name set by Load is used as it is.
QString ZStorageCacheBase::TempFileName()
{
    const QString staging = StagingFolderPath();
    if (staging.isEmpty()) {
        m_filePath.clear();
        return m_filePath;
    }
    if (m_fileName.isEmpty()) {
        // Skip names that a document unpacked into the folder already uses, or
        // that a store loaded from it holds.
        const QString address = QString::number(reinterpret_cast<quintptr>(this), 16).rightJustified(8, '0');
        QString candidate;
        do {
            // A store at address 0x1a2b3c that draws 1 gets Z_001a2b3c_1.tmp. The counter moves on
            // with each try, and the claim is tested last, so it is made for a name not found on
            // disk.
            m_shortName = QStringLiteral("Z_%1_%2.tmp").arg(address).arg(++g_fileCounter);
            candidate = DataFolderPath(staging) + QLatin1Char('/') + m_shortName;
        } while (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink() ||
                 !ClaimStagedFile(candidate, this));
        m_claimedPath = candidate;
        m_fileName = GetStagingSubfolderPath(kDataSubfolder, m_shortName);
    }
    // cleanPath resolves any .. in a loaded name before OpenFile tests which folder the path is
    // in.
    m_filePath = QDir::cleanPath(staging + QLatin1Char('/') + QDir::fromNativeSeparators(m_fileName));
    return m_filePath;
}

bool ZStorageCacheBase::OpenFile(bool createIfMissing)
{
    if (!m_file)
        m_file = FileFactory().CreateFile();
    m_file->Close();
    m_advisedFrom.store(0, std::memory_order_relaxed);
    m_advisedTo.store(0, std::memory_order_relaxed);
    const QString path = TempFileName();
    if (path.isEmpty()) {
        qWarning() << "No experiment staging folder is set; the sample store has no file";
        return false;
    }
    if (!IsInStagingSubfolder(kDataSubfolder, path)) {
        qWarning() << "The sample store file does not stay inside the staging data folder; refusing to use"
                   << path;
        return false;
    }
    const QString folder = DataFolderPath(StagingFolderPath());
    if (createIfMissing && !QFileInfo::exists(folder))
        QDir().mkpath(folder);
    return m_file->Open(path, createIfMissing);
}

void ZStorageCacheBase::SetMapping(uchar* begin, uint64_t bytes, uint64_t usedBytes)
{
    m_begin = begin;
    m_capacityEnd = begin + bytes;
    m_end = begin + std::min(usedBytes, bytes);
    m_lastIndex = LastIndexForBytes(bytes);
    m_populateFrom = std::min(usedBytes, bytes);
}

void ZStorageCacheBase::ForgetMapping()
{
    m_begin = m_capacityEnd = m_end = nullptr;
    m_lastIndex = -1;
    m_populateFrom = 0;
}

// Reopens, resizes and maps the file at the new size, while the records wait in the file itself.
// Success moves m_begin and m_end but leaves m_count. After a failure the old size is mapped
// again, with the records readable though the answer is false; if that fails too, a store of
// fixed-size records ends up empty.
bool ZStorageCacheBase::IncreaseStorageBytes(uint64_t newBytes, uint64_t mustHaveBytes)
{
    // Set by a failed growth and reset by Clear and ReleaseFile, so a full disk is not tried again
    // at each append.
    if (m_growthFailed)
        return false;
    const uint64_t oldBytes = GetCapacityBytes();
    const uint64_t requested = newBytes;
    // A size the store already has, or 0, counts as success and leaves the file untouched.
    if (newBytes == 0 || (m_begin != nullptr && newBytes <= oldBytes)) {
        if (newBytes == 0)
            qDebug().noquote()
                << "ZDataCache WARNING in increase storage bytes: requested new size was ZERO.";
        else
            qDebug().noquote() << QStringLiteral(
                                      "ZDataCache WARNING in increase storage bytes: requested new size is "
                                      "less than or equal to existing size: new=%1, existing=%2")
                                      .arg(newBytes)
                                      .arg(oldBytes);
        return true;
    }
    if (mustHaveBytes > MaxStorageBytes) {
        qDebug().noquote() << QStringLiteral(
                                  "ZDataCache::IncreaseStorageBytes: must have size %1 is above the "
                                  "largest store of %2 bytes")
                                  .arg(mustHaveBytes)
                                  .arg(MaxStorageBytes);
        return false;
    }
    newBytes = std::min(newBytes, MaxStorageBytes);

    // Taken before ForgetMapping wipes the pointers; SetMapping needs it to put m_end back behind
    // the records.
    const uint64_t usedBytes = (m_begin != nullptr && m_end > m_begin) ? uint64_t(m_end - m_begin) : 0;
    QString errorText;
    int errorCode = 0;
    uint64_t size = newBytes;
    bool mapped = m_begin != nullptr;
    for (;;) {
        if (mapped) {
            if (!m_file->Unmap()) {
                errorText = QStringLiteral("ZStorageCacheBase::IncreaseStorageBytes: Failed to unmap file.");
                errorCode = m_file->GetError();
                break;
            }
            ForgetMapping();
            mapped = false;
        }
        if (!OpenFile(true)) {
            errorText =
                QStringLiteral("ZStorageCacheBase::IncreaseStorageBytes: Failed to open temp file, path=%1")
                    .arg(m_filePath);
            errorCode = m_file ? m_file->GetError() : 0;
            break;
        }
        if (m_file->Resize(qint64(size))) {
            if (uchar* begin = m_file->Map(qint64(size))) {
                SetMapping(begin, size, usedBytes);
                // The new room is written through the mapping record by
                // record, unless a block is about to go through the file.
                if (!m_growingForFileWrite)
                    PopulateRoom();
                return true;
            }
        }
        errorCode = m_file->GetError();
        // Halves the distance to the old size. From 12000 bytes, with 24000 requested and 12000 a
        // must, it tries 24000, 18000, 15000 and 13500; the next, 12750, gains less than
        // kMinimumBackOffBytes and ends the tries.
        size -= (size - oldBytes) / 2;
        if (size - oldBytes >= kMinimumBackOffBytes && size >= mustHaveBytes)
            continue;

        // Fall back to the old size and stop growing until the store is cleared.
        m_growthFailed = true;
        if (!OpenFile(true)) {
            errorText =
                QStringLiteral("ZStorageCacheBase::IncreaseStorageBytes: Failed to reopen file, path=%1")
                    .arg(m_filePath);
            break;
        }
        errorText = QStringLiteral("ZStorageCacheBase::IncreaseStorageBytes: Failed to resize file, size=%1")
                        .arg(oldBytes);
        if (oldBytes == 0 || !m_file->Resize(qint64(oldBytes)))
            break;
        if (uchar* begin = m_file->Map(qint64(oldBytes))) {
            SetMapping(begin, oldBytes, usedBytes);
            PopulateRoom();
            break;
        }
        errorText = QStringLiteral("ZStorageCacheBase::IncreaseStorageBytes: Failed to map file");
        break;
    }
    if (m_begin == nullptr && HasFixedRecordSize() && (usedBytes > 0 || m_count > 0)) {
        // Whichever step failed, the records are out of reach now: the store
        // starts again empty rather than keep a count over no mapping. (A text
        // store keeps its texts in memory and is not affected.) The file stays
        // on disk; the store's normal end decides about it.
        Clear();
        ReleaseFile(false);
        // Clear and ReleaseFile have both reset the flag, so it is set again to stop further
        // growth.
        m_growthFailed = true;
    }
    qDebug().noquote() << QStringLiteral(
                              "ZDataCache::IncreaseStorageBytes: Memory mapped file error occured, msg = "
                              "%1, error = %2, requested size = %3, final retry size = %4, must have "
                              "size = %5")
                              .arg(errorText)
                              .arg(errorCode)
                              .arg(requested)
                              .arg(size)
                              .arg(mustHaveBytes);
    return false;
}

void ZStorageCacheBase::ReleaseFile(bool deleteFile)
{
    if (m_file) {
        // Unmapped and closed before the deletion, as Windows does not delete a file that is still
        // mapped.
        m_file->Unmap();
        m_file->Close();
    }
    // The folder is tested again because the name may come from a loaded document. A file that is
    // already gone (ENOENT) causes no message.
    if (deleteFile && !m_filePath.isEmpty()) {
        if (!IsInStagingSubfolder(kDataSubfolder, m_filePath))
            qDebug() << "Not deleting the sample store file outside the staging data folder" << m_filePath;
        else if (!FileFactory().RemoveFile(m_filePath) && errno != ENOENT)
            qDebug() << "Could not delete the sample store file" << m_filePath;
    }
    ForgetMapping();
    m_count = 0;
    m_growthFailed = false;
}

// Keeps the mapping and its capacity, so refilling the store needs no new file. It also allows
// growth again after a failure.
void ZStorageCacheBase::Clear()
{
    m_end = m_begin;
    m_count = 0;
    m_growthFailed = false;
}

IDataStorage* ZStorageCacheBase::Clone()
{
    std::unique_ptr<ZStorageCacheBase> clone(CreateEmpty());
    if (!clone)
        return nullptr;
    // About a tenth of spare room is added: 5000 records reserve 5500. If the clone gets no
    // mapping, it is returned without records.
    clone->Reserve(static_cast<uint32_t>(std::min<double>(m_count * 1.1 + 0.5, MaxReserveCount)));
    if (m_begin != nullptr && clone->m_begin != nullptr && m_end > m_begin) {
        const uint64_t bytes = std::min<uint64_t>(m_end - m_begin, clone->GetCapacityBytes());
        std::memcpy(clone->m_begin, m_begin, bytes);
        clone->m_count = std::min(m_count, clone->CountForBytes(bytes));
        clone->m_end = clone->EndOfData();
    }
    return clone.release();
}

void ZStorageCacheBase::Save(QDomElement& element)
{
    // The name and the count are all the element gets of the records, which stay in the mapped
    // file.
    element.setAttribute(kFileNameAttribute, m_fileName);
    element.setAttribute(kCountAttribute, QString::number(m_count));
    WriteDoubleAttribute(element, ZExclusionStorageBase::EpsilonAttributeName(), m_epsilon);
}

// The name is forgotten after the file is closed, so the next TempFileName makes a new one and
// later records go to a fresh file.
void ZStorageCacheBase::OpenDataCacheSaveFileError(int error)
{
    qDebug().noquote()
        << QStringLiteral(
               "ZDataCache::IncreaseStorageBytes: Memory mapped file error occurred, QT error = %1")
               .arg(error);
    Clear();
    ReleaseFile(false);
    // The file belongs to the document (or to another store): never delete it,
    // and never write into it.
    ForgetFileName();
    m_loadFailed = true;
}

void ZStorageCacheBase::Load(const QDomElement& element)
{
    m_loadFailed = false;
    m_loadTruncated = false;
    const QString fileName =
        element.attribute(kFileNameAttribute).replace(QLatin1Char('\\'), QLatin1Char('/'));
    bool ok = false;
    uint32_t count = element.attribute(kCountAttribute).toUInt(&ok);
    if (!ok)
        count = 0;
    double epsilon = 1e-8 / 10;
    ReadDoubleAttribute(element, ZExclusionStorageBase::EpsilonAttributeName(), epsilon);
    m_epsilon = epsilon;
    if (m_recordSize == 0)
        m_recordSize = 12;

    if (m_file && !m_fileName.isEmpty() && m_fileName != fileName) {
        // The store's own file gives way to the loaded one, as it would at the
        // store's end; otherwise it would stay behind in the data folder.
        LetGoOfFile();
        ForgetFileName();
    } else if (m_file && m_file->IsMapped()) {
        m_file->Unmap();
        ForgetMapping();
    }
    m_count = 0;
    if (fileName.isEmpty() && count == 0) {
        // A store that never held a record has no file yet.
        ForgetFileName();
        return;
    }
    const QString path = ResolveStagingSubfolderFile(kDataSubfolder, fileName);
    if (path.isEmpty()) {
        qWarning() << "Refusing a sample store file outside the staging data folder:" << fileName;
        OpenDataCacheSaveFileError(EACCES);
        return;
    }
    // A reload of the same file reuses the store's claim. A path held by another store is refused,
    // as two stores writing one file would overwrite each other's records.
    if (path != m_claimedPath) {
        if (!ClaimStagedFile(path, this)) {
            qWarning() << "Refusing a sample store file that another sample store holds:" << fileName;
            OpenDataCacheSaveFileError(EBUSY);
            return;
        }
        ReleaseStagedFile(m_claimedPath, this);
        m_claimedPath = path;
    }
    // Set before OpenFile, since TempFileName would otherwise make up a new name.
    m_fileName = fileName;
    if (!OpenFile(false)) {
        OpenDataCacheSaveFileError(m_file ? m_file->GetError() : ENOENT);
        return;
    }
    // An empty file is valid and gets no mapping; with fixed-size records its count comes out as 0
    // below.
    const qint64 size = m_file->GetSize();
    uchar* begin = size > 0 ? m_file->Map(size) : nullptr;
    if (begin == nullptr && size != 0) {
        OpenDataCacheSaveFileError(m_file->GetError());
        return;
    }
    if (begin != nullptr)
        SetMapping(begin, uint64_t(size), 0);
    // 1205 bytes hold 100 records of 12 bytes, so an announced 120 is cut to 100 and marked as
    // truncated. Without a fixed record size the announced count is taken over.
    const uint32_t fits = HasFixedRecordSize() ? CountForBytes(uint64_t(std::max<qint64>(size, 0))) : count;
    if (count > fits) {
        qWarning().noquote() << QStringLiteral(
                                    "The sample store file %1 holds %2 records, not the %3 announced; "
                                    "reading %2")
                                    .arg(m_fileName)
                                    .arg(fits)
                                    .arg(count);
        count = fits;
        m_loadTruncated = true;
    }
    m_count = count;
    m_end = EndOfData();
    // The room after the loaded records is populated once something is
    // written into it.
    if (begin != nullptr)
        m_populateFrom = std::min<uint64_t>(uint64_t(m_end - m_begin), GetCapacityBytes());
    // Comes last, so an override finds the pointers and the count settled.
    LoadRecords();
}
