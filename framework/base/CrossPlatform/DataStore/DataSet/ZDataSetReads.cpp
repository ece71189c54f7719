#include "DataStore/DataSet/ZDataSetReads.h"

#include "DataStore/DataSet/ZDataSegment.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZDataCache.h"

using ZData::DataError;

// The caller holds the lock.
uint32_t ZDataSetReads::CountSamples(bool full) const
{
    if (m_segments.IsEmpty())
        return 0;
    if (!full && m_replay.IsActive())
        return m_replay.GetVisibleCount();
    return m_segments.CountSamples();
}

uint32_t ZDataSetReads::GetAcceptedDataCount() const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    return m_replay.IsActive() ? m_replay.GetVisibleCount() : m_segments.CountAccepted();
}

void ZDataSetReads::GetDataCounts(uint32_t& count, uint32_t& accepted) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    count = GetDataCount();
    accepted = GetAcceptedDataCount();
}

DataError ZDataSetReads::ReadValue(uint32_t index, ZDataValue& value, bool full, bool independent) const
{
    // Without a replay every sample is visible: the segment that holds the
    // index is all there is to find. A value in a numeric store is read
    // under a leaf read (nothing but the store's memory is touched while it
    // is held); the rest, which may reach stores that read elsewhere, under
    // a full read.
    {
        ZDataSetLock::LeafReadGuard locker(m_lock);
        uint32_t offset = 0;
        const ZDataCache* store =
            full || !m_replay.IsActive() ? m_segments.FindNumericStore(index, independent, offset) : nullptr;
        if (store)
            return store->ReadValue(offset, value);
    }
    ZDataSetLock::ReadGuard locker(m_lock);
    if (full || !m_replay.IsActive())
        return m_segments.ReadValueAnywhere(index, value, independent);
    return m_segments.ReadValue(index, CountSamples(false), value, independent);
}

DataError ZDataSetReads::GetStringAtIndex(uint32_t index, ZStringValue& value) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    return ReadStringLocked(index, CountSamples(false), value);
}

DataError ZDataSetReads::ReadStringLocked(uint32_t index, uint32_t count, ZStringValue& value) const
{
    value.Clear();
    const ZDataSegment* segment = index < count ? m_segments.Find(index) : nullptr;
    if (!segment)
        return DataError::InvalidIndex;
    if (segment->IsStringSegment())
        return segment->GetDependentStringValue(index, value);
    // A numeric value becomes text through the number format the data set
    // names; without one the text stays empty, and so it does for an empty
    // sample (a cleared value is not a zero).
    ZDataValue number;
    const DataError error = segment->GetDependentValue(index, number);
    if (Failed(error) || number.IsEmpty())
        return error;
    if (!FormatSample(number, value))
        value.Clear();
    return error;
}

DataError ZDataSetReads::GetStringAtValue(const ZDataValue& x, uint32_t&, ZStringValue& value) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    uint32_t found = NoIndex;
    ZDataValue ignored;
    ReadAtValue(x, found, ignored, false);
    if (found == NoIndex || found >= CountSamples(false))
        return DataError::ValueNotFound;
    return GetStringAtIndex(found, value);
}

// In an empty data set the last index is NoIndex, which the reads refuse with
// InvalidIndex and a cleared value.
DataError ZDataSetReads::GetLastData(ZDataValue& value) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    return ReadValue(CountSamples(false) - 1, value, false, false);
}

DataError ZDataSetReads::GetLastString(ZStringValue& value) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    return GetStringAtIndex(CountSamples(false) - 1, value);
}

DataError ZDataSetReads::GetLastHeldData(ZDataValue& value) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    const DataError error = m_segments.ReadNewestDependent(value);
    if (Failed(error) || value.HasAttributes(ZDataValue::ProvisionalBit))
        return error;
    value = GetHeldSample();
    return value.IsEmpty() ? DataError::ValueNotFound : DataError::NoError;
}

DataError ZDataSetReads::GetLastHeldString(ZStringValue& value) const
{
    ZDataValue held;
    const DataError error = GetLastHeldData(held);
    value = Failed(error) ? ZStringValue() : ZStringValue::FromValue(held);
    return error;
}

uint32_t ZDataSetReads::SearchIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist,
                                               bool full) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    // The segments follow each other in time: rounded up, the first segment
    // holding a value at or above x has the index (past the last one: the
    // column's end); rounded down, the last holding one at or below x.
    uint32_t index = NoIndex;
    uint32_t pastEnd = NoIndex;
    bool searched = false;
    for (const auto& segment : m_segments) {
        IDataStorage* store = segment->GetIndependentStorage();
        if (!store || segment->GetBaseIndex() == NoIndex)
            continue;
        if (!store->IsStrictlyIncreasing())
            return NoIndex;
        searched = true;
        const uint64_t base = segment->GetBaseIndex();
        if (roundUp) {
            const uint32_t local = store->FindIndex(x, true, true);
            if (local != NoIndex) {
                index = uint32_t(base + local);
                break;
            }
            const uint32_t end = store->FindIndex(x, true, false);
            if (end != NoIndex)
                pastEnd = uint32_t(base + end);
        } else {
            const uint32_t local = store->FindIndex(x, false, mustExist);
            if (local != NoIndex)
                index = uint32_t(base + local);
        }
    }
    if (!searched)
        return NoIndex;
    if (roundUp && index == NoIndex && !mustExist)
        index = pastEnd;
    const uint32_t visible = m_replay.GetVisibleCount();
    if (!full && m_replay.IsActive() && index != NoIndex && index >= visible)
        index = roundUp ? NoIndex : (visible == 0 ? NoIndex : visible - 1);
    return index;
}

uint32_t ZDataSetReads::SearchStoredIndependent(const ZDataValue& x, bool full) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    uint32_t index = NoIndex;
    m_segments.FindStoredIndependent(x, CountSamples(full), index);
    return index;
}

DataError ZDataSetReads::EvaluateAt(const ZDataValue& x, ZDataValue& value) const
{
    return Reading([&] {
        IDataStorage* store = m_segments.GetFirstStore(false);
        if (!store) {
            value.Clear();
            return DataError::InvalidOperation;
        }
        return store->EvaluateAt(x, value);
    });
}

bool ZDataSetReads::HasOffset(bool independent) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    const IDataStorage* store = m_segments.GetFirstStore(independent);
    return store && store->HasOffset();
}

double ZDataSetReads::GetOffset(bool independent) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    const IDataStorage* store = m_segments.GetFirstStore(independent);
    return store ? store->GetOffset() : 0.0;
}
