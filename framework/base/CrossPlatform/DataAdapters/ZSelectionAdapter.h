#pragma once

#include "DataAdapters/ZDataAdapter.h"
#include "DataStore/Selections/ZSelectionSetKey.h"

#include <QMutex>
#include <QUuid>

// Marks every value read that lies in an active selection of the bundle's
// selection scope on the input's column with the selected attribute
// (0x10000) and clears the mark on every other (type 1002, rank 10). Reads
// are serialised with the adapter's mutex; a read that cannot have it within
// the wait (1000 ms) answers UndefinedResult without reading. The selection
// sets change, and go, on the GUI thread while workers read: a read holds the
// selection read gate while it uses a set, so the set outlives the read.
class ZSelectionAdapter : public ZDataAdapter
{
public:
    static constexpr int AdapterType = 1002;
    static constexpr uint32_t DefaultRank = 10;
    static constexpr uint32_t SelectedAttribute = 0x10000;
    static constexpr int LockWaitMs = 1000;

    ZSelectionAdapter(const QUuid& scopeId, const ZSelectionSetKey& key);

    const QUuid& GetScopeId() const { return m_scopeId; }
    // The column whose selection set the marks follow.
    const ZSelectionSetKey& GetKey() const { return m_key; }
    // The mutex held during every read.
    QMutex& GetReadMutex() const { return m_mutex; }
    // How long a read waits for the mutex (LockWaitMs unless changed).
    void SetLockWait(int milliseconds) { m_lockWait = milliseconds; }

    // ZDataAdapter
    ZDataAdapter* Clone() const override { return nullptr; }
    int GetAdapterType() const override { return AdapterType; }
    void GetDescriptor(ZDataAdapterDescriptor& descriptor) const override;

    ZData::DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const override;
    ZData::DataError GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const override;
    // Marked by the index of the last value.
    ZData::DataError GetLastData(ZDataValue& value) const override;
    // The marks of a block, under the read mutex.
    bool TransformsBlockInPlace() const override { return true; }
    ZData::DataError TransformBlock(uint32_t first, ZDataValue* values, int count) const override;
    // The same marks set in the flags words of lanes.
    bool TransformsLanes() const override { return true; }
    ZData::DataError TransformLanes(uint32_t first, double* numbers, uint32_t* flags,
                                    int count) const override;

private:
    void MarkValue(uint32_t index, ZDataValue& value) const;

    QUuid m_scopeId;
    ZSelectionSetKey m_key;
    mutable QMutex m_mutex;
    int m_lockWait = LockWaitMs;
};
