/*
 * Rows produced by alignment are queued in a write cache and moved in batches into the work cache,
 * which is the separate cache when one exists and otherwise the read cache itself. With a separate
 * cache, readers keep their old rows until SwapAlignedCaches exchanges the two. The public methods
 * that touch the caches take the input's lock, while those ending in Locked expect the caller to
 * hold it for writing. The queue is invisible to counts and searches until a flush.
 */
#include "DataBundles/ZInputAlignedCaches.h"

#include "DataBundles/ZDataInput.h"

#include "DataStore/Storage/ZReferenceCache.h"

#include <QDebug>

#include <algorithm>
#include <memory>

using ZData::DataError;

ZInputAlignedCaches::ZInputAlignedCaches(ZDataInput& input) : m_input(input) {}

void ZInputAlignedCaches::CreateAlignedCaches(bool separate)
{
    QWriteLocker lock(&m_input.m_lock);
    ZData::IDataRead* upstream = m_input.GetUpstreamAdapter();
    const uint32_t upstreamCount = upstream ? upstream->GetDataCount() : 0;
    // An existing read cache is kept, so asking for a separate cache leaves the rows readers see
    // in place while new ones are built.
    if (!m_input.m_readCache) {
        m_input.m_readCache = std::make_unique<ZReferenceCache>(upstream);
        m_input.m_readCache->Reserve(upstreamCount);
        // The flag mirrors whether the read cache exists. Release order makes the finished cache
        // visible to a thread that loads the flag with acquire.
        m_input.m_readCacheHeld.store(true, std::memory_order_release);
    }
    if (separate != bool(m_input.m_separateWorkCache)) {
        if (separate) {
            m_input.m_separateWorkCache = std::make_unique<ZReferenceCache>(upstream);
            m_input.m_separateWorkCache->Reserve(upstreamCount);
        } else {
            m_input.m_separateWorkCache.reset();
        }
    }
    ZReferenceCache* work =
        m_input.m_separateWorkCache ? m_input.m_separateWorkCache.get() : m_input.m_readCache.get();
    // Without a separate cache this empties the read cache itself, so its old rows are gone at
    // once.
    work->Clear();
    m_writeFailureReported = false;
    m_alignedLastIndex = ZDataInput::NoIndex;
    ResetCachesLocked();
}

void ZInputAlignedCaches::SwapAlignedCaches()
{
    QWriteLocker lock(&m_input.m_lock);
    if (!m_input.m_separateWorkCache)
        return;
    // Must come before the swap: queued rows belong to the cache being filled, and
    // ResetCachesLocked below empties the queue.
    FlushWriteCacheLocked();
    std::swap(m_input.m_readCache, m_input.m_separateWorkCache);
    m_input.m_readCacheHeld.store(m_input.m_readCache != nullptr, std::memory_order_release);
    m_input.m_separateWorkCache->Clear();
    m_writeFailureReported = false;
    m_alignedLastIndex = ZDataInput::NoIndex;
    ResetCachesLocked();
}

void ZInputAlignedCaches::DropWorkCache()
{
    QWriteLocker lock(&m_input.m_lock);
    // From here on the read cache is the work cache, and later flushes append to it.
    m_input.m_separateWorkCache.reset();
}

void ZInputAlignedCaches::DeleteAlignedCaches()
{
    QWriteLocker lock(&m_input.m_lock);
    m_input.m_separateWorkCache.reset();
    m_input.m_readCache.reset();
    m_input.m_readCacheHeld.store(false, std::memory_order_release);
    m_writeCache.clear();
}

DataError ZInputAlignedCaches::TruncateAlignedCache(uint32_t lastKept)
{
    QWriteLocker lock(&m_input.m_lock);
    m_input.m_searchIndex = ZDataInput::NoIndex;
    ZReferenceCache* work =
        m_input.m_separateWorkCache ? m_input.m_separateWorkCache.get() : m_input.m_readCache.get();
    if (!work)
        return DataError::UnitializedStorage;
    const uint32_t count = work->GetCount();
    DataError error = DataError::NoError;
    // NoIndex is tested first because it is also the largest index and would otherwise pass as
    // keeping everything.
    if (lastKept == ZDataInput::NoIndex) {
        m_writeCache.clear();
        work->Clear();
    } else if (lastKept == ZDataInput::NoIndex - 1 || count == 0 || lastKept >= count - 1) {
        return DataError::NoError;
    } else {
        error = FlushWriteCacheLocked();
        // The count is read again because the flush may have added rows. With 10 rows stored, 5
        // queued and lastKept 6, the flush gives 15, rows 7 to 14 are deleted and the last index
        // becomes 6.
        if (work->GetCount() > lastKept + 1)
            error = work->DeleteRange(lastKept + 1, work->GetCount() - 1);
    }
    m_alignedLastIndex = work->GetCount() == 0 ? ZDataInput::NoIndex : work->GetCount() - 1;
    return error;
}

uint32_t ZInputAlignedCaches::GetAlignedLastIndex() const
{
    QReadLocker lock(&m_input.m_lock);
    return m_alignedLastIndex;
}

void ZInputAlignedCaches::SetAlignedLastIndex(uint32_t index)
{
    QWriteLocker lock(&m_input.m_lock);
    m_alignedLastIndex = index;
}

uint32_t ZInputAlignedCaches::GetSourceCount() const
{
    // The qualified call picks the base class's count even where the input has its own
    // GetDataCount.
    return m_input.ZDataAdapter::GetDataCount();
}

void ZInputAlignedCaches::ClearAlignedCache()
{
    TruncateAlignedCache(ZDataInput::NoIndex);
}

DataError ZInputAlignedCaches::AppendToWriteCache(const ZDataValue& value)
{
    QWriteLocker lock(&m_input.m_lock);
    DataError error = DataError::NoError;
    // A full queue is flushed only when the next value arrives, so the last batch needs an
    // explicit flush. The new value is queued even if that flush fails, and the error returned
    // then concerns the earlier values.
    if (m_writeCache.size() >= ZDataInput::WriteCacheBatch)
        error = FlushWriteCacheLocked();
    m_writeCache.append(value);
    return error;
}

ZDataValue ZInputAlignedCaches::MakeAlignedRecord(const ZDataValue& value, uint32_t sourceIndex)
{
    // An interpolated value has no source sample to point to, so it is stored as it is.
    if (value.HasAttributes(ZDataInput::InterpolatedBit) || sourceIndex == ZDataInput::NoIndex)
        return value;
    uint32_t bits = ZDataInput::ReferenceBit;
    if (value.HasAttributes(ZDataInput::PreviewBit))
        bits |= 0x600;
    // The index travels as the record's number, and a double holds each 32-bit index exactly:
    // source index 42 becomes a reference with the value 42.0.
    return ZDataValue(bits, double(sourceIndex));
}

DataError ZInputAlignedCaches::AppendAlignedValue(const ZDataValue& value, uint32_t sourceIndex)
{
    return AppendToWriteCache(MakeAlignedRecord(value, sourceIndex));
}

DataError ZInputAlignedCaches::AppendAlignedRecords(const QVector<ZDataValue>& records)
{
    QWriteLocker lock(&m_input.m_lock);
    // Assigning to an empty queue shares the vector's data instead of copying its elements.
    if (m_writeCache.isEmpty())
        m_writeCache = records;
    else
        m_writeCache += records;
    return FlushWriteCacheLocked();
}

DataError ZInputAlignedCaches::FlushWriteCache()
{
    QWriteLocker lock(&m_input.m_lock);
    return FlushWriteCacheLocked();
}

DataError ZInputAlignedCaches::FlushWriteCacheLocked()
{
    ZReferenceCache* work =
        m_input.m_separateWorkCache ? m_input.m_separateWorkCache.get() : m_input.m_readCache.get();
    // Without a work cache the queue is left as it is and the call still answers NoError.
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
            // A later successful flush does not lower this flag; creating or swapping the caches
            // does.
            m_writeFailureReported = true;
        }
        // The values stay queued: a later flush writes them, nothing is lost.
        return error;
    }
    m_writeCache.clear();
    m_alignedLastIndex = work->GetCount() == 0 ? ZDataInput::NoIndex : work->GetCount() - 1;
    return DataError::NoError;
}

void ZInputAlignedCaches::ResetCaches()
{
    QWriteLocker lock(&m_input.m_lock);
    ResetCachesLocked();
}

// Needs the write lock held. The window's values and first index are dropped together with the
// queue, so that no window read from the former rows survives.
void ZInputAlignedCaches::ResetCachesLocked()
{
    m_writeCache.clear();
    m_input.m_window->m_windowValues.clear();
    m_input.m_window->m_windowIndependents.clear();
    m_input.m_window->m_windowFirst = ZDataInput::NoIndex;
}

uint32_t ZInputAlignedCaches::GetAlignedCount() const
{
    {
        // The lock ends with this block, so the fallback to GetDataCount below runs without it.
        QReadLocker lock(&m_input.m_lock);
        if (m_input.m_separateWorkCache)
            return m_input.m_separateWorkCache->GetCount();
        if (m_input.m_readCache)
            return m_input.m_readCache->GetCount();
    }
    return m_input.GetDataCount();
}

uint32_t ZInputAlignedCaches::MapToAlignedIndex(uint32_t index, bool forward) const
{
    // Searches flushed rows only, and answers NoIndex when there is no cache.
    QReadLocker lock(&m_input.m_lock);
    const ZReferenceCache* work =
        m_input.m_separateWorkCache ? m_input.m_separateWorkCache.get() : m_input.m_readCache.get();
    return work ? work->FindReferencedIndex(index, forward) : ZDataInput::NoIndex;
}

uint32_t ZInputAlignedCaches::FindAlignedIndex(double sourceIndex) const
{
    QReadLocker lock(&m_input.m_lock);
    const ZReferenceCache* work =
        m_input.m_separateWorkCache ? m_input.m_separateWorkCache.get() : m_input.m_readCache.get();
    return work ? work->FindReference(sourceIndex) : ZDataInput::NoIndex;
}
