// The aligned caches of a bundle input: the rows alignment fills and
// readers see, as references to source indices or as values of their own.
#include "DataBundles/ZDataInput.h"

#include "DataStore/Storage/ZReferenceCache.h"

#include <QDebug>

#include <algorithm>
#include <memory>

using ZData::DataError;

// Prepares an empty cache for an alignment run. With separate set, the rows go to
// m_separateWorkCache while m_readCache keeps its present rows; without it, the read cache is
// itself the work cache and loses its rows here. An existing read cache is kept, not rebuilt.
void ZDataInput::CreateAlignedCaches(bool separate)
{
    QWriteLocker lock(&m_lock);
    ZData::IDataRead* upstream = GetUpstreamAdapter();
    const uint32_t upstreamCount = upstream ? upstream->GetDataCount() : 0;
    if (!m_readCache) {
        m_readCache = std::make_unique<ZReferenceCache>(upstream);
        m_readCache->Reserve(upstreamCount);
        // Mirrors whether m_readCache exists. SwapAlignedCaches and DeleteAlignedCaches update it
        // too, so a new place that sets or resets the pointer has to store the flag as well.
        m_readCacheHeld.store(true, std::memory_order_release);
    }
    if (separate != bool(m_separateWorkCache)) {
        if (separate) {
            m_separateWorkCache = std::make_unique<ZReferenceCache>(upstream);
            m_separateWorkCache->Reserve(upstreamCount);
        } else {
            m_separateWorkCache.reset();
        }
    }
    ZReferenceCache* work = m_separateWorkCache ? m_separateWorkCache.get() : m_readCache.get();
    work->Clear();
    m_writeFailureReported = false;
    m_alignedLastIndex = NoIndex;
    // Values still queued from an earlier run must go, or the next flush would write them into the
    // cache just cleared.
    ResetCachesLocked();
}

void ZDataInput::SwapAlignedCaches()
{
    QWriteLocker lock(&m_lock);
    if (!m_separateWorkCache)
        return;
    // Has to precede the swap: a flush writes to the work cache, and after the swap that is the
    // former read cache.
    FlushWriteCacheLocked();
    std::swap(m_readCache, m_separateWorkCache);
    m_readCacheHeld.store(m_readCache != nullptr, std::memory_order_release);
    // The former read cache becomes the work cache, emptied but still allocated for the next fill.
    m_separateWorkCache->Clear();
    m_writeFailureReported = false;
    m_alignedLastIndex = NoIndex;
    ResetCachesLocked();
}

void ZDataInput::DropWorkCache()
{
    QWriteLocker lock(&m_lock);
    m_separateWorkCache.reset();
}

void ZDataInput::DeleteAlignedCaches()
{
    QWriteLocker lock(&m_lock);
    m_separateWorkCache.reset();
    m_readCache.reset();
    m_readCacheHeld.store(false, std::memory_order_release);
    m_writeCache.clear();
}

// lastKept is the index of the last row to keep, not a count; NoIndex empties both the cache and
// the queue.
DataError ZDataInput::TruncateAlignedCache(uint32_t lastKept)
{
    QWriteLocker lock(&m_lock);
    m_searchIndex = NoIndex;
    ZReferenceCache* work = m_separateWorkCache ? m_separateWorkCache.get() : m_readCache.get();
    if (!work)
        return DataError::UnitializedStorage;
    const uint32_t count = work->GetCount();
    DataError error = DataError::NoError;
    if (lastKept == NoIndex) {
        m_writeCache.clear();
        work->Clear();
    } else if (lastKept == NoIndex - 1 || count == 0 || lastKept >= count - 1) {
        // Nothing stored lies beyond lastKept. The count == 0 test must come before count - 1,
        // which would wrap around in unsigned arithmetic.
        return DataError::NoError;
    } else {
        // Queued rows follow the stored ones, so they are written first and cut with them. With 10
        // stored, 5 queued and lastKept 6, the flush gives 15 rows, DeleteRange(7, 14) leaves 7,
        // and the last index becomes 6.
        error = FlushWriteCacheLocked();
        if (work->GetCount() > lastKept + 1)
            error = work->DeleteRange(lastKept + 1, work->GetCount() - 1);
    }
    m_alignedLastIndex = work->GetCount() == 0 ? NoIndex : work->GetCount() - 1;
    return error;
}

uint32_t ZDataInput::GetAlignedLastIndex() const
{
    QReadLocker lock(&m_lock);
    return m_alignedLastIndex;
}

void ZDataInput::SetAlignedLastIndex(uint32_t index)
{
    QWriteLocker lock(&m_lock);
    m_alignedLastIndex = index;
}

// The qualified call binds to the base class version, bypassing virtual dispatch.
uint32_t ZDataInput::GetSourceCount() const
{
    return ZDataAdapter::GetDataCount();
}

void ZDataInput::ClearAlignedCache()
{
    TruncateAlignedCache(NoIndex);
}

// The value is queued even when the flush before it fails, so a returned error concerns the
// earlier values and the queue can grow past WriteCacheBatch.
DataError ZDataInput::AppendToWriteCache(const ZDataValue& value)
{
    QWriteLocker lock(&m_lock);
    DataError error = DataError::NoError;
    if (m_writeCache.size() >= WriteCacheBatch)
        error = FlushWriteCacheLocked();
    m_writeCache.append(value);
    return error;
}

// Interpolated values, and values without a source index, are stored as they are. Others become a
// reference holding the index as its number: source index 42 gives ReferenceBit with 42.0. A
// double holds every 32-bit index exactly.
ZDataValue ZDataInput::MakeAlignedRecord(const ZDataValue& value, uint32_t sourceIndex)
{
    if (value.HasAttributes(InterpolatedBit) || sourceIndex == NoIndex)
        return value;
    uint32_t bits = ReferenceBit;
    if (value.HasAttributes(PreviewBit))
        bits |= 0x600;
    return ZDataValue(bits, double(sourceIndex));
}

DataError ZDataInput::AppendAlignedValue(const ZDataValue& value, uint32_t sourceIndex)
{
    return AppendToWriteCache(MakeAlignedRecord(value, sourceIndex));
}

// Takes finished records, which do not pass through MakeAlignedRecord. Values already queued stay
// ahead of them, and everything is flushed at once whatever the batch size.
DataError ZDataInput::AppendAlignedRecords(const QVector<ZDataValue>& records)
{
    QWriteLocker lock(&m_lock);
    if (m_writeCache.isEmpty())
        m_writeCache = records;
    else
        m_writeCache += records;
    return FlushWriteCacheLocked();
}

DataError ZDataInput::FlushWriteCache()
{
    QWriteLocker lock(&m_lock);
    return FlushWriteCacheLocked();
}

// The caller must hold m_lock for writing. Without a work cache the queue is left untouched and
// NoError is returned.
DataError ZDataInput::FlushWriteCacheLocked()
{
    ZReferenceCache* work = m_separateWorkCache ? m_separateWorkCache.get() : m_readCache.get();
    if (!work || m_writeCache.isEmpty())
        return DataError::NoError;
    const DataError error = work->AppendValues(m_writeCache);
    if (error != DataError::NoError) {
        if (!m_writeFailureReported) {
            qDebug().noquote() << QStringLiteral(
                                      "ZDataInput::_FlushWriteCache failed to write to storage buffer: "
                                      "error = %1(%2)")
                                      .arg(ZData::DataErrorToString(ZData::ToCode(error)))
                                      .arg(ZData::ToCode(error));
            m_writeFailureReported = true;
        }
        // The values stay queued: a later flush writes them, nothing is lost.
        return error;
    }
    m_writeCache.clear();
    m_alignedLastIndex = work->GetCount() == 0 ? NoIndex : work->GetCount() - 1;
    return DataError::NoError;
}

void ZDataInput::ResetCaches()
{
    QWriteLocker lock(&m_lock);
    ResetCachesLocked();
}

// Discards queued values without writing them, so flush first if they matter. NoIndex in
// m_windowFirst goes with the emptied window vectors. The caller holds m_lock for writing.
void ZDataInput::ResetCachesLocked()
{
    m_writeCache.clear();
    m_windowValues.clear();
    m_windowIndependents.clear();
    m_windowFirst = NoIndex;
}

// Rows of the work cache take precedence, and values still queued are not counted. The inner scope
// releases the lock before the fallback call to GetDataCount.
uint32_t ZDataInput::GetAlignedCount() const
{
    {
        QReadLocker lock(&m_lock);
        if (m_separateWorkCache)
            return m_separateWorkCache->GetCount();
        if (m_readCache)
            return m_readCache->GetCount();
    }
    return GetDataCount();
}

// Searches the work cache, not the read cache, when the two are separate; queued values are not
// found until flushed.
uint32_t ZDataInput::MapToAlignedIndex(uint32_t index, bool forward) const
{
    QReadLocker lock(&m_lock);
    const ZReferenceCache* work = m_separateWorkCache ? m_separateWorkCache.get() : m_readCache.get();
    return work ? work->FindReferencedIndex(index, forward) : NoIndex;
}

uint32_t ZDataInput::FindAlignedIndex(double sourceIndex) const
{
    QReadLocker lock(&m_lock);
    const ZReferenceCache* work = m_separateWorkCache ? m_separateWorkCache.get() : m_readCache.get();
    return work ? work->FindReference(sourceIndex) : NoIndex;
}
