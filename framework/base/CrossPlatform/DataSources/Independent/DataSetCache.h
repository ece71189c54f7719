#pragma once

#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"

#include <QVector>
#include <cstdint>
#include <vector>

class ZDataSet;

// The write-back window of an independent column's data set: up to 100,000
// of its values read in one block, changed and extended in memory, and
// written back as one block when the window moves, when it grows past
// 110,000 values or when its owner asks. The data set's independent and
// dependent values are buffered side by side; while they are the same
// values (an independent column's own stamps) the window keeps one copy.
// A failed write-back keeps the unwritten values (see Flush). GUI thread;
// the data set locks itself for each block read and write.
class DataSetCache
{
public:
    static constexpr uint32_t NoIndex = 0xFFFFFFFFu;
    static constexpr uint32_t WindowSize = 100000;
    static constexpr uint32_t HalfWindow = 50000;
    static constexpr int WriteBackThreshold = 110000;

    explicit DataSetCache(ZDataSet& dataSet);
    DataSetCache(const DataSetCache&) = delete;
    DataSetCache& operator=(const DataSetCache&) = delete;
    // Writes back what is unwritten.
    ~DataSetCache();

    // Writes back, then reads the data set's count and last value afresh.
    void Reset();
    // Writes back and forgets every buffered value.
    void Clear();
    // Writes the changed values back; the window then stays as a clean copy
    // of its newest values. On a failure the buffer keeps them (still dirty)
    // so that a later write-back can try again; the error is answered.
    ZData::DataError Flush();
    // Moves the window so that it holds index (writing back first).
    ZData::DataError Load(uint32_t index);
    void GetLastValue(ZDataValue& out) const { out = m_lastValue; }

    ZData::DataError GetDataAtIndex(uint32_t index, ZDataValue& out);
    ZData::DataError AppendBlock(const QVector<ZDataValue>& independent,
                                 const QVector<ZDataValue>& dependent);
    // One value appended (as both values): the merge's common case.
    ZData::DataError AppendValue(const ZDataValue& value);
    // Merges ascending values into the newest buffered ones, in one pass: a
    // value equal (within tolerance) to one present is not added again, and
    // values that cannot be ordered are left out. Only when the window ends
    // at the data set's end and starts no later than the first value, and
    // the values ascend; otherwise nothing changes and the answer is false.
    bool MergeTail(const QVector<ZDataValue>& values, double tolerance, ZData::DataError& error);
    // Forgets every buffered value without writing it (the data set is about
    // to be rebuilt).
    void Discard();
    ZData::DataError InsertAt(uint32_t index, const ZDataValue& independent, const ZDataValue& dependent);
    ZData::DataError SetAt(uint32_t index, const ZDataValue& independent, const ZDataValue& dependent);
    // The first and last buffered indexes once the window holds v (or the
    // window at either end of the data set when v lies beyond it).
    void FindRange(const ZDataValue& v, uint32_t& low, uint32_t& high);

    uint32_t GetSampleCount() const { return m_sampleCount; }
    uint32_t GetBaseIndex() const { return m_baseIndex; }
    int GetBufferedCount() const { return m_independent.size(); }
    bool IsDirty() const { return m_dirty; }
    int32_t GetLastSearchDistance() const { return m_lastSearchDistance; }
    void SetLastSearchDistance(int32_t distance) { m_lastSearchDistance = distance; }
    ZDataSet& GetDataSet() const { return m_dataSet; }

private:
    bool Holds(uint32_t index) const
    {
        return m_baseIndex != NoIndex && index >= m_baseIndex &&
               index - m_baseIndex < uint32_t(m_independent.size());
    }
    void Empty();
    void ReadCountAndLast();
    // The dependent values are about to differ from the independent ones:
    // from now on the window keeps them apart.
    void KeepDependentApart();
    // count values of the window from first on: the window itself when that
    // is all of it, else a copy in the part buffer.
    static const QVector<ZDataValue>& Part(const QVector<ZDataValue>& window, QVector<ZDataValue>& part,
                                           int first, int count);
    ZData::DataError WriteBackIfLarge();

    ZDataSet& m_dataSet;
    bool m_dirty = false;
    QVector<ZDataValue> m_independent;
    // Empty while m_mirrored: the dependent values are then m_independent.
    QVector<ZDataValue> m_dependent;
    bool m_mirrored = true;
    uint32_t m_baseIndex = NoIndex;
    uint32_t m_firstDirtyIndex = NoIndex;
    // How many of the data set's samples the window covered when it was read
    // (from m_baseIndex on): a write-back replaces exactly those.
    uint32_t m_coveredCount = 0;
    uint32_t m_sampleCount = 0;
    ZDataValue m_lastValue;
    int32_t m_lastSearchDistance = -1;
    // Reused between calls, so that steady merging and writing back take no
    // new memory: the run a tail merge builds, and the parts of the window a
    // write-back hands to the data set.
    std::vector<ZDataValue> m_merged;
    QVector<ZDataValue> m_independentPart;
    QVector<ZDataValue> m_dependentPart;
};
