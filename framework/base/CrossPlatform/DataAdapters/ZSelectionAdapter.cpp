/*
 * Reads values through the base adapter and sets or clears one attribute bit on them, depending on
 * the selection set found for the scope and key. Single reads lock the mutex, read, then mark only
 * if the read succeeded; blocks and lanes are marked in place by the two transforms. The set is
 * looked up afresh for each read or block and no pointer to it is kept. Where both are needed, the
 * mutex is taken first and the selection read gate second; keep that order in new code.
 */
#include "DataAdapters/ZSelectionAdapter.h"

#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionReadGate.h"
#include "DataStore/Selections/ZSelectionSet.h"
#include "Foundation/Numerics/WideLoops.h"

#include <vector>

using ZData::DataError;

namespace {

// Holds the mutex when it could be had within the wait.
class TimedLock
{
public:
    // A wait of 0 gives up at once, and a negative one blocks until the mutex is free, as
    // QMutex::tryLock defines.
    TimedLock(QMutex& mutex, int wait) : m_mutex(mutex), m_locked(mutex.tryLock(wait)) {}
    ~TimedLock()
    {
        // Unlocking a mutex this object failed to get would be undefined behaviour.
        if (m_locked)
            m_mutex.unlock();
    }
    TimedLock(const TimedLock&) = delete;
    TimedLock& operator=(const TimedLock&) = delete;
    bool IsLocked() const { return m_locked; }

private:
    QMutex& m_mutex;
    bool m_locked;
};

// Whether any of count flags words has the selected bit.
KINETRA_WIDEST_LOOPS bool AnySelectedBit(const uint32_t* __restrict flags, int count)
{
    uint32_t any = 0;
    for (int i = 0; i < count; ++i)
        any |= flags[i];
    return (any & ZSelectionAdapter::SelectedAttribute) != 0;
}

// The selected bit cleared in count flags words. Most tiles have no word
// with the bit, and then nothing is written: a read of the words is cheaper
// than rewriting them.
KINETRA_WIDEST_LOOPS void ClearSelectedBits(uint32_t* __restrict flags, int count)
{
    if (!AnySelectedBit(flags, count))
        return;
    // The other bits stay: 0x10003 becomes 0x3.
    for (int i = 0; i < count; ++i)
        flags[i] &= ~ZSelectionAdapter::SelectedAttribute;
}

} // namespace

ZSelectionAdapter::ZSelectionAdapter(const QUuid& scopeId, const ZSelectionSetKey& key)
    : ZDataAdapter(DefaultRank), m_scopeId(scopeId), m_key(key)
{
}

void ZSelectionAdapter::GetDescriptor(ZDataAdapterDescriptor& descriptor) const
{
    // Reset first, so that nothing from the caller's earlier use of the descriptor remains.
    descriptor = ZDataAdapterDescriptor();
    descriptor.type = AdapterType;
    descriptor.rank = int(GetRank());
}

void ZSelectionAdapter::MarkValue(uint32_t index, ZDataValue& value) const
{
    // Taken before the lookup and held to the end of the method, so the set cannot go between
    // being found and being asked.
    ZSelectionReadGate::Hold hold;
    const ZSelectionSet* set = ZSelectionManager::Instance().FindSelectionSet(m_scopeId, m_key);
    if (set && set->IsPointSelected(index, value))
        value.AddAttributes(SelectedAttribute);
    else
        value.RemoveAttributes(SelectedAttribute);
}

DataError ZSelectionAdapter::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    TimedLock lock(m_mutex, m_lockWait);
    if (!lock.IsLocked())
        return DataError::UndefinedResult;
    const DataError error = ZDataAdapter::GetDataAtIndex(index, value);
    if (error == DataError::NoError)
        MarkValue(index, value);
    return error;
}

DataError ZSelectionAdapter::GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const
{
    TimedLock lock(m_mutex, m_lockWait);
    if (!lock.IsLocked())
        return DataError::UndefinedResult;
    // The base read fills in index, which the marking then needs.
    const DataError error = ZDataAdapter::GetDataAtValue(x, index, value);
    if (error == DataError::NoError)
        MarkValue(index, value);
    return error;
}

DataError ZSelectionAdapter::GetLastData(ZDataValue& value) const
{
    TimedLock lock(m_mutex, m_lockWait);
    if (!lock.IsLocked())
        return DataError::UndefinedResult;
    const DataError error = ZDataAdapter::GetLastData(value);
    if (error == DataError::NoError)
        MarkValue(GetDataCount() - 1, value);
    // This read reports no index, so it is derived from the count: with 5 values the last is index
    // 4.
    return error;
}

DataError ZSelectionAdapter::GetDataAtIndices(uint32_t first, uint32_t& count,
                                              QVector<ZDataValue>& values) const
{
    // Takes no lock here: QMutex is not recursive, so a transform called with it already held by
    // this thread would wait in vain and answer UndefinedResult.
    return ReadBlockThroughChain(this, first, count, values);
}

DataError ZSelectionAdapter::TransformBlock(uint32_t first, ZDataValue* values, int count) const
{
    TimedLock lock(m_mutex, m_lockWait);
    if (!lock.IsLocked())
        return DataError::UndefinedResult;
    ZSelectionReadGate::Hold hold;
    const ZSelectionSet* set = ZSelectionManager::Instance().FindSelectionSet(m_scopeId, m_key);
    // No set means nothing is selected, yet marks already on the values must still go.
    if (!set) {
        for (const ZDataValue* end = values + count; values != end; ++values)
            values->RemoveAttributes(SelectedAttribute);
        return DataError::NoError;
    }
    set->MarkSelectedValues(first, values, size_t(count));
    return DataError::NoError;
}

DataError ZSelectionAdapter::TransformLanes(uint32_t first, double* numbers, uint32_t* flags, int count) const
{
    TimedLock lock(m_mutex, m_lockWait);
    // The lanes are left as they came, so the caller must heed the error.
    if (!lock.IsLocked())
        return DataError::UndefinedResult;
    ZSelectionReadGate::Hold hold;
    const ZSelectionSet* set = ZSelectionManager::Instance().FindSelectionSet(m_scopeId, m_key);
    if (!set) {
        ClearSelectedBits(flags, count);
        return DataError::NoError;
    }
    set->MarkSelectedLanes(first, numbers, flags, size_t(count));
    return DataError::NoError;
}
