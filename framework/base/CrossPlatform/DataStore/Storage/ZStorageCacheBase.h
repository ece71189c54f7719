#pragma once

#include "DataStore/Storage/ZExclusionStorageBase.h"

#include <QString>
#include <atomic>
#include <memory>

class IMappedFile;
class IMappedFileFactory;

// Base of the sample stores that keep records in a memory-mapped file of the
// staging folder's "data" subfolder: names, creates, grows, releases and
// persists that file. No lock of its own: the owner's lock covers every call.
class ZStorageCacheBase : public ZExclusionStorageBase
{
public:
    // Reserve clamps to this many records; no store grows past this many bytes.
    static constexpr uint32_t MinReserveCount = 1000;
    static constexpr uint32_t MaxReserveCount = 50000000;
    static constexpr uint64_t MaxStorageBytes = uint64_t(MaxReserveCount) * 12;
    // Blocks from this size on are written through the file: below it a
    // write costs more as a system call than its page faults.
    static constexpr uint64_t ThroughFileBytes = 64 * 1024;

    // Record size 0 until Load fills it in.
    ZStorageCacheBase();
    ZStorageCacheBase(bool keepTrailingEmpty, uint32_t recordSize);
    ~ZStorageCacheBase() override;
    ZStorageCacheBase(const ZStorageCacheBase&) = delete;
    ZStorageCacheBase& operator=(const ZStorageCacheBase&) = delete;

    // Attributes "FileName" (relative to the staging folder), "DataCacheDataSize"
    // and "CacheEpsilon" on the owner's element.
    void Save(QDomElement& element) override;
    // Maps the named file of the staging "data" folder again. A name outside that
    // folder, a missing or unmappable file leaves the store empty on a fresh file
    // of its own and the named file untouched (IsLoadFailed); a count larger than
    // the file holds is cut to the file.
    void Load(const QDomElement& element) override;

    bool IsCalculated() const override { return false; }
    bool IsStringStorage() const override { return false; }
    bool IsEvenlySpaced() const override { return false; }
    double GetSpacing() const override { return 0.0; }
    bool IsStrictlyIncreasing() override { return false; }
    double GetEpsilon() const override { return m_epsilon; }
    void SetEpsilon(double epsilon) override { m_epsilon = epsilon; }
    IDataStorage* Clone() override;
    void Clear() override;
    void SetCount(uint32_t) override {}
    uint32_t GetCount() const override { return m_count; }
    uint32_t GetAcceptedCount() override { return m_count; }
    double GetOffset() const override { return 0.0; }

    // Room for count records (clamped to MinReserveCount ... MaxReserveCount).
    bool Reserve(uint32_t count);
    void SetDeleteFileOnDestroy(bool deleteFile) { m_deleteFileOnDestroy = deleteFile; }
    void SetTemporary(bool temporary) { m_temporary = temporary; }
    bool IsTemporary() const { return m_temporary; }
    virtual bool HasFixedRecordSize() const { return true; }
    uint64_t BytesForCount(uint64_t count) const;
    // NoIndex when the record size is not fixed.
    uint32_t CountForBytes(uint64_t bytes) const;
    uchar* EndOfData() const;
    uint32_t CountFromEnd() const;
    // -1 when the record size is not fixed.
    int64_t LastIndexForBytes(uint64_t bytes) const;
    // Asks for twice the bytes of count records, count records being a must.
    bool Grow(uint32_t count);
    // Creates or grows the mapped file: asks for newBytes and backs off towards the
    // old size while mustHaveBytes is met; false keeps every record the store had.
    bool IncreaseStorageBytes(uint64_t newBytes, uint64_t mustHaveBytes);
    virtual void ReleaseFile(bool deleteFile);
    // True when the record at index count fits, growing the file when needed.
    // The room past the records is populated for writing through the mapping
    // (in one call per mapping), unless throughFile: the caller writes the
    // records up to count with CopyIntoMapping, and a block that large goes
    // through the file, where populating its pages first would only cost.
    bool EnsureCapacity(uint32_t count, bool throughFile = false);
    // Copies bytes to at, inside the mapping: a large block (appended, as a
    // rule, into pages nothing has touched yet) through the file, else, or
    // when that fails, through the mapping.
    void CopyIntoMapping(uchar* at, const void* data, uint64_t bytes);
    // Whether CopyIntoMapping writes a block of this many bytes through the file.
    static bool GoesThroughFile(uint64_t bytes) { return bytes >= ThroughFileBytes; }
    virtual ZStorageCacheBase* CreateEmpty() const = 0;
    virtual void TrimTrailingEmpty() = 0;

    // The absolute path of the cache file, naming it on first use; empty while no
    // staging folder is set.
    QString TempFileName();
    QString GetFileName() const { return m_fileName; }
    uint64_t GetCapacityBytes() const;
    bool HasGrowthFailed() const { return m_growthFailed; }
    bool IsKeepTrailingEmpty() const { return m_keepTrailingEmpty; }
    // The document's file could not be used by the last Load.
    bool IsLoadFailed() const { return m_loadFailed; }
    // The last Load found fewer records in the file than the document announced.
    bool IsLoadTruncated() const { return m_loadTruncated; }

    // Test seam: the factory of the mapped files; null restores the real one.
    static void SetFileFactory(IMappedFileFactory* factory);
    // Records a sequential reader gets read ahead of it (65536 by default);
    // a test sets a small window, 0 restores the default.
    static void SetReadAheadWindow(uint32_t records);
    static uint32_t GetReadAheadWindow();

protected:
    // The failure path of Load: reports, empties the store and lets go of the file
    // without deleting it.
    void OpenDataCacheSaveFileError(int error);
    // Called at the end of a successful Load, after the mapping is in place.
    virtual void LoadRecords() {}
    uint32_t GetRecordSize() const { return m_recordSize; }
    // A Load found fewer records than the document announced.
    void SetLoadTruncated() { m_loadTruncated = true; }
    // A block read of [first, first + count) was made: when it reaches past
    // the first half of the window last read ahead (or outside it), the
    // system is asked to read the next window's records (up to the store's
    // count) from the file before the reader comes to them, leaving out
    // what was asked for since the file was opened. Safe under a shared
    // lock: readers racing here at worst advise a window twice, or leave
    // one unadvised (the advice is a hint; the reads are the same).
    void ReadAheadAfter(uint32_t first, uint32_t count) const;

    uchar* m_begin = nullptr;
    uchar* m_capacityEnd = nullptr;
    uchar* m_end = nullptr;
    int64_t m_lastIndex = -1;
    uint32_t m_count = 0;

private:
    // Gives up the store's file the way the store's end does: deleted unless
    // the document keeps it.
    void LetGoOfFile();
    // Gives up the claim on the file and forgets its name, leaving the file as it is.
    void ForgetFileName();
    bool OpenFile(bool createIfMissing);
    void SetMapping(uchar* begin, uint64_t bytes, uint64_t usedBytes);
    void ForgetMapping();
    // Populates the mapping from m_populateFrom to its end, once.
    void PopulateRoom();

    uint32_t m_recordSize = 0;
    double m_epsilon = 2.220446049250313e-16;
    bool m_deleteFileOnDestroy = true;
    bool m_temporary = false;
    bool m_growthFailed = false;
    bool m_keepTrailingEmpty = false;
    bool m_loadFailed = false;
    bool m_loadTruncated = false;
    // The growth under way is for a block written through the file.
    bool m_growingForFileWrite = false;
    // Bytes of the mapping from here on were neither populated nor written
    // through the file since it was mapped; a new mapping starts at the end
    // of its records (they were written before, and reading them back costs
    // no populating).
    uint64_t m_populateFrom = 0;
    QString m_shortName;
    QString m_filePath;
    QString m_fileName;
    // The file this store holds among the staged files (see ClaimStagedFile).
    QString m_claimedPath;
    std::unique_ptr<IMappedFile> m_file;
    // The window last read ahead, [start, end) in records; empty at first.
    mutable std::atomic<uint32_t> m_readAheadStart{0};
    mutable std::atomic<uint32_t> m_readAheadEnd{0};
    // The records asked of the system since the file was opened, [from, to):
    // they are not asked for again.
    mutable std::atomic<uint32_t> m_advisedFrom{0};
    mutable std::atomic<uint32_t> m_advisedTo{0};
};
