#pragma once

#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"

#include <QVector>
#include <cstdint>
#include <memory>

class IDataSetContainer;
class ZDataSegment;
class ZDataSegmentList;
class ZReplayWindow;

// The double buffering of a data set that collects in frames: between the
// begin and the end of a frame the receiving segment fills while the
// completed buffer keeps the frame finished last, outside the segment list;
// at the end of a frame the two change places. Without a detached buffer the
// receiving segment is the completed buffer. Completed-buffer indexes count
// from the buffer's own base. No lock of its own: the data set holds its lock
// around every call but the flag queries.
class ZDataSetDoubleBuffer
{
public:
    ZDataSetDoubleBuffer();
    ZDataSetDoubleBuffer(const ZDataSetDoubleBuffer&) = delete;
    ZDataSetDoubleBuffer& operator=(const ZDataSetDoubleBuffer&) = delete;
    ~ZDataSetDoubleBuffer();

    bool IsCollecting() const { return m_collecting; }
    // Counts the frames begun; new segments take the count of the frame they belong to.
    uint64_t GetCollectionCounter() const { return m_collectionCounter; }

    // A frame begins: the completed buffer moves out of the list (made like
    // the receiving segment the first time), the receiving segment is emptied
    // and takes the new frame's count. A computed time column takes the
    // owner's sampling period. False when the list has no segment.
    bool Begin(ZDataSegmentList& segments, const IDataSetContainer* owner);
    // The frame ends: the frame just filled becomes the completed buffer and
    // the other segment receives the next frame. False when nothing moved.
    bool End(ZDataSegmentList& segments);
    // Ends the double buffering: the completed buffer takes the receiving
    // segment's place. False when none was detached.
    bool Commit(ZDataSegmentList& segments);
    // The receiving segment is the completed buffer again.
    void Reset();
    // A computed time column of the detached buffer becomes a stored one.
    void StoreComputedValues();

    // Reads of the completed buffer, limited to the visible samples during a replay.
    uint32_t GetCount(const ZDataSegmentList& segments, const ZReplayWindow& replay) const;
    ZData::DataError ReadValue(const ZDataSegmentList& segments, const ZReplayWindow& replay, uint32_t index,
                               ZDataValue& value, bool independent) const;
    ZData::DataError ReadValues(const ZDataSegmentList& segments, const ZReplayWindow& replay, uint32_t first,
                                uint32_t& count, QVector<ZDataValue>& values, bool independent) const;
    ZData::DataError ReadLastValue(const ZDataSegmentList& segments, const ZReplayWindow& replay,
                                   ZDataValue& value) const;
    // The dependent value at the independent value x.
    ZData::DataError ReadValueAt(const ZDataSegmentList& segments, const ZReplayWindow& replay,
                                 const ZDataValue& x, uint32_t& index, ZDataValue& value) const;

    // The completed buffer; null when the list is empty and none is detached.
    const ZDataSegment* GetCompleted(const ZDataSegmentList& segments) const;

private:
    // A new empty segment of the receiving segment's kinds of stores.
    std::unique_ptr<ZDataSegment> CreateSegmentLike(const ZDataSegment& model,
                                                    const IDataSetContainer* owner) const;
    // The samples of the buffer readers see, counted from its base.
    uint32_t Limit(const ZDataSegment* buffer, const ZReplayWindow& replay) const;

    std::unique_ptr<ZDataSegment> m_detached;
    bool m_collecting = false;
    uint64_t m_collectionCounter = 0;
};
