/*
 * Keeps one spare segment outside the segment list and exchanges it with the receiving segment at
 * frame boundaries. Begin creates the spare and empties the receiving segment, End swaps the two,
 * and Commit puts the spare back in the list for good. The read methods all pick their segment
 * through GetCompleted and bound it with Limit, so they work the same with or without a spare.
 */
#include "DataStore/DataSet/ZDataSetDoubleBuffer.h"

#include "DataStore/DataSet/IDataSetContainer.h"
#include "DataStore/DataSet/ZDataSegment.h"
#include "DataStore/DataSet/ZDataSegmentList.h"
#include "DataStore/DataSet/ZReplayWindow.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "DataStore/Storage/ZIntervalCache.h"

#include <algorithm>

using ZData::DataError;

namespace {

// Marks both an empty buffer's end index and a search without a hit.
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

bool IsInterval(const IDataStorage* store)
{
    return store && store->GetStorageType() == IDataStorage::IntervalCache;
}

} // namespace

ZDataSetDoubleBuffer::ZDataSetDoubleBuffer() = default;

ZDataSetDoubleBuffer::~ZDataSetDoubleBuffer() = default;

std::unique_ptr<ZDataSegment> ZDataSetDoubleBuffer::CreateSegmentLike(const ZDataSegment& model,
                                                                      const IDataSetContainer* owner) const
{
    IDataStorage* dependent = model.GetDependentStorage();
    IDataStorage* independent = model.GetIndependentStorage();
    if (!dependent || !independent)
        return nullptr;
    // The owner's rate is compared with the column's spacing as a period. With a spacing of 0.01
    // and a rate of 0.02, the new column is an interval cache of 0.02. Without an owner the period
    // is the column's own spacing, so the store is simply made like the model's.
    const double period = owner ? owner->GetContainerRate() : independent->GetSpacing();
    std::unique_ptr<IDataStorage> newIndependent =
        IsInterval(independent) && independent->GetSpacing() != period
            ? ZDataStorageFactory::CreateIntervalCache(period)
            : ZDataStorageFactory::CreateStorageLike(*independent);
    std::unique_ptr<IDataStorage> newDependent = ZDataStorageFactory::CreateStorageLike(*dependent);
    if (!newIndependent || !newDependent)
        return nullptr;
    return std::make_unique<ZDataSegment>(std::move(newDependent), std::move(newIndependent));
}

bool ZDataSetDoubleBuffer::Begin(ZDataSegmentList& segments, const IDataSetContainer* owner)
{
    m_collecting = true;
    ZDataSegment* receiving = segments.GetReceiving();
    if (!receiving)
        return false;
    // The spare is made once and reused by later frames. If it cannot be made, Begin still
    // succeeds: End then returns false and readers keep seeing the receiving segment.
    if (!m_detached) {
        m_detached = CreateSegmentLike(*receiving, owner);
        if (m_detached)
            m_detached->SetBaseIndex(0);
    }
    IDataStorage* independent = receiving->GetIndependentStorage();
    if (owner && IsInterval(independent) && independent->GetSpacing() != owner->GetContainerRate())
        static_cast<ZIntervalCache*>(independent)->ResetWithInterval(owner->GetContainerRate());
    receiving->ClearStorage();
    // Incremented before use, so the first frame carries count 1.
    receiving->SetCollectionCounter(++m_collectionCounter);
    segments.Renumber();
    return true;
}

bool ZDataSetDoubleBuffer::End(ZDataSegmentList& segments)
{
    m_collecting = false;
    if (!m_detached || segments.IsEmpty())
        return false;
    // What comes back is the segment that was just filled. Its base was set by its place in the
    // list, so it returns to 0 now that it stands alone.
    m_detached = segments.SwapReceiving(std::move(m_detached));
    m_detached->SetBaseIndex(0);
    return true;
}

bool ZDataSetDoubleBuffer::Commit(ZDataSegmentList& segments)
{
    if (!m_detached || segments.IsEmpty())
        return false;
    // The segment handed back is not kept, so samples of a frame still being filled give way to
    // the completed one. The collecting flag stays as it was.
    segments.SwapReceiving(std::move(m_detached));
    return true;
}

void ZDataSetDoubleBuffer::Reset()
{
    m_detached.reset();
}

void ZDataSetDoubleBuffer::StoreComputedValues()
{
    if (!m_detached)
        return;
    m_detached->StoreComputedValues(true);
    m_detached->StoreComputedValues(false);
}

const ZDataSegment* ZDataSetDoubleBuffer::GetCompleted(const ZDataSegmentList& segments) const
{
    return m_detached ? m_detached.get() : segments.GetReceiving();
}

uint32_t ZDataSetDoubleBuffer::Limit(const ZDataSegment* buffer, const ZReplayWindow& replay) const
{
    if (!buffer)
        return 0;
    // During a replay the window alone sets the limit, whatever the buffer's end index is.
    if (replay.IsActive())
        return replay.GetVisibleCount();
    const uint32_t end = buffer->GetEndIndex();
    // An end index of 9 gives 10 samples; an empty buffer gives 0.
    return end == kNoIndex ? 0 : end + 1;
}

uint32_t ZDataSetDoubleBuffer::GetCount(const ZDataSegmentList& segments, const ZReplayWindow& replay) const
{
    return Limit(GetCompleted(segments), replay);
}

DataError ZDataSetDoubleBuffer::ReadValue(const ZDataSegmentList& segments, const ZReplayWindow& replay,
                                          uint32_t index, ZDataValue& value, bool independent) const
{
    value.Clear();
    const ZDataSegment* buffer = GetCompleted(segments);
    if (!buffer || index >= Limit(buffer, replay))
        return DataError::InvalidIndex;
    return independent ? buffer->GetIndependentValue(index, value) : buffer->GetDependentValue(index, value);
}

DataError ZDataSetDoubleBuffer::ReadValues(const ZDataSegmentList& segments, const ZReplayWindow& replay,
                                           uint32_t first, uint32_t& count, QVector<ZDataValue>& values,
                                           bool independent) const
{
    // Asking for nothing succeeds even without a buffer or with first out of range.
    if (count == 0) {
        values.clear();
        return DataError::NoError;
    }
    const ZDataSegment* buffer = GetCompleted(segments);
    const uint32_t limit = Limit(buffer, replay);
    if (!buffer || first >= limit) {
        values.clear();
        return DataError::InvalidIndex;
    }
    // Since first is below limit, the subtraction cannot wrap. With a limit of 100, first 95 and
    // count 20, the caller gets count 5.
    count = std::min(count, limit - first);
    return independent ? buffer->GetIndependentValues(first, count, values)
                       : buffer->GetDependentValues(first, count, values);
}

DataError ZDataSetDoubleBuffer::ReadLastValue(const ZDataSegmentList& segments, const ZReplayWindow& replay,
                                              ZDataValue& value) const
{
    value.Clear();
    const ZDataSegment* buffer = GetCompleted(segments);
    if (!buffer)
        return DataError::UnitializedStorage;
    const uint32_t limit = Limit(buffer, replay);
    // Keeps limit - 1 from wrapping to the largest index.
    if (limit == 0)
        return DataError::InvalidIndex;
    return buffer->GetDependentValue(limit - 1, value);
}

DataError ZDataSetDoubleBuffer::ReadValueAt(const ZDataSegmentList& segments, const ZReplayWindow& replay,
                                            const ZDataValue& x, uint32_t& index, ZDataValue& value) const
{
    index = kNoIndex;
    value.Clear();
    const ZDataSegment* buffer = GetCompleted(segments);
    if (!buffer)
        return DataError::UnitializedStorage;
    IDataStorage* independent = buffer->GetIndependentStorage();
    const uint32_t local = independent ? independent->FindValueAnywhere(x) : kNoIndex;
    // The sum is made in 64 bits so that adding the base cannot wrap into a valid index. A miss
    // stays 0xFFFFFFFF, which is never below a 32-bit limit and so ends as ValueNotFound.
    const uint64_t found = local == kNoIndex ? uint64_t(kNoIndex) : uint64_t(local) + buffer->GetBaseIndex();
    if (found < Limit(buffer, replay)) {
        const DataError error = buffer->GetDependentValue(uint32_t(found), value);
        // Any other error is returned together with the index, since the position was found; only
        // InvalidIndex counts as a miss.
        if (error != DataError::InvalidIndex) {
            index = uint32_t(found);
            return error;
        }
        value.Clear();
    }
    return DataError::ValueNotFound;
}
