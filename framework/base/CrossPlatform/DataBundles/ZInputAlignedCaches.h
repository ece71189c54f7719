#pragma once

#include "DataAdapters/ZDataAdapter.h"
#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"

#include <QVector>

class ZDataInput;

// The aligned caches of a bundle input: the rows alignment fills and
// readers see, as references to source indices or as values of their own.
class ZInputAlignedCaches
{
public:
    // Serves the input it is made for; the input owns it.
    explicit ZInputAlignedCaches(ZDataInput& input);
    ZInputAlignedCaches(const ZInputAlignedCaches&) = delete;
    ZInputAlignedCaches& operator=(const ZInputAlignedCaches&) = delete;

    // Creates the read cache (and a separate work cache when asked) over the upstream.
    void CreateAlignedCaches(bool separate);
    void SwapAlignedCaches();
    void DropWorkCache();
    void DeleteAlignedCaches();
    // Keeps the entries up to lastKept (-1 none; -2 all).
    ZData::DataError TruncateAlignedCache(uint32_t lastKept);
    void ClearAlignedCache();
    // Queues a value for the work cache, flushing a full batch first.
    ZData::DataError AppendToWriteCache(const ZDataValue& value);
    // Queues a reference to the source's value at the index, or the value
    // itself when it was interpolated or there is no source index.
    ZData::DataError AppendAlignedValue(const ZDataValue& value, uint32_t sourceIndex);
    // The record AppendAlignedValue queues for the value.
    static ZDataValue MakeAlignedRecord(const ZDataValue& value, uint32_t sourceIndex);
    // Queues the records (made by MakeAlignedRecord) and flushes, under one
    // lock: FlushWriteCache's answer.
    ZData::DataError AppendAlignedRecords(const QVector<ZDataValue>& records);
    // Appends the write cache to the work cache. On failure the values stay
    // queued and the error is answered (and logged once until the caches are
    // cleared).
    ZData::DataError FlushWriteCache();
    void ResetCaches();
    uint32_t GetAlignedCount() const;
    uint32_t MapToAlignedIndex(uint32_t index, bool forward) const;
    uint32_t FindAlignedIndex(double sourceIndex) const;
    // The last row the input shows; NoIndex when none.
    uint32_t GetAlignedLastIndex() const;
    void SetAlignedLastIndex(uint32_t index);
    // The count of the column above the input, whatever its caches hold.
    uint32_t GetSourceCount() const;
    ZData::DataError FlushWriteCacheLocked();
    void ResetCachesLocked();

private:
    friend class ZDataInput;

    ZDataInput& m_input;
    bool m_writeFailureReported = false;
    uint32_t m_alignedLastIndex = ZDataAdapter::NoIndex;
    QVector<ZDataValue> m_writeCache;
};
