#pragma once

#include "DataStore/DataSet/ZDataSetLock.h"
#include "DataStore/Values/ZDataCodes.h"

#include <QVarLengthArray>
#include <cstdint>

class IDataStorage;
class ZDataSet;
class ZDataValue;

// Sample-by-sample reads of one data set under one read lock: for a reader
// that reads many single samples (a plot walking its points, a search probing
// a column), so that each read costs a store read and not a lock and a walk
// of the segment list. The view sees the samples as the data set's reads do
// (the visible ones during a replay, all of them when made for full reads)
// and as they were when it was made: it holds the data set's read lock for
// its lifetime, so no change can come between two reads. Keep it short-lived
// and never change the data set, or wait for a thread that does, while it
// lives. Used on one thread at a time.
class ZDataSetReadView
{
public:
    static constexpr uint32_t NoIndex = 0xFFFFFFFFu;

    explicit ZDataSetReadView(const ZDataSet& dataSet, bool full = false);
    ZDataSetReadView(const ZDataSetReadView&) = delete;
    ZDataSetReadView& operator=(const ZDataSetReadView&) = delete;

    // The samples the view reads.
    uint32_t GetCount() const { return m_count; }
    // As ZDataSet::GetDataAtIndex and GetIndependentAtIndex: the value is
    // cleared first, an index at or past the count is InvalidIndex.
    ZData::DataError GetValue(uint32_t index, ZDataValue& value) const { return Read(index, value, false); }
    ZData::DataError GetIndependentValue(uint32_t index, ZDataValue& value) const
    {
        return Read(index, value, true);
    }

private:
    // One segment as the view found it.
    struct Piece
    {
        uint32_t base;
        uint32_t count;
        IDataStorage* dependent;
        IDataStorage* independent;
    };

    ZData::DataError Read(uint32_t index, ZDataValue& value, bool independent) const;

    ZDataSetLock::ReadGuard m_guard;
    uint32_t m_count = 0;
    QVarLengthArray<Piece, 4> m_pieces;
    // The piece read last: reads that walk along a column stay in it.
    mutable int m_current = 0;
};
