#pragma once

#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

class IDataSetContainer;
class ZDataSegment;

// Writes the blocks of a live stream into a data set's receiving segment and
// keeps the stream's timeline: the offset that moves stream times, the newest
// time written, the stop value, whether new samples are provisional, and a
// start that waits for its samples to arrive. No lock of its own: the data set
// holds its write lock around the calls that change samples.
class ZLiveStreamWriter
{
public:
    static constexpr uint32_t NoIndex = 0xFFFFFFFFu;

    // What applying a pending start did: the samples to announce as modified
    // are [0, last] (last NoIndex for none); noRange tells that the receiving
    // segment had no samples at all; stop is a stop value kept for later (0
    // for none).
    struct StartOutcome
    {
        uint32_t last = NoIndex;
        bool noRange = false;
        double stop = 0.0;
    };

    ZLiveStreamWriter();
    ZLiveStreamWriter(const ZLiveStreamWriter&) = delete;
    ZLiveStreamWriter& operator=(const ZLiveStreamWriter&) = delete;
    ~ZLiveStreamWriter();

    double GetOffset() const { return m_offset; }
    // Stream times are moved by offset from now on; the newest time written
    // moves with them.
    void SetOffset(double offset);
    double GetStopValue() const { return m_stopValue; }
    void SetStopValue(double stop) { m_stopValue = stop; }
    void SetProvisional(bool provisional) { m_provisional = provisional; }
    // The next block may start at any time (before the first one, after a
    // clear or at a new frame).
    void ForgetNewestTime() { m_newestTime = std::numeric_limits<double>::quiet_NaN(); }
    void SetNewestTime(double time) { m_newestTime = time; }
    // The reading a sample-and-hold preview repeats, marked provisional;
    // empty when there is none.
    const ZDataValue& GetHeldValue() const { return m_heldValue; }
    void Hold(const ZDataValue& value);
    void ReleaseHeldValue() { m_heldValue.Clear(); }

    // Appends to the segment (null when the data set has none) the records of
    // a block of count (time, value) pairs, count at least 1, that follow in
    // order: repeats of earlier blocks and records out of order inside (a time
    // not above the one before, or not a number) are skipped, and the first
    // record past the stop value ends the block. stopReached tells whether
    // the last record appended reached the stop value.
    ZData::DataError WriteBlock(ZDataSegment* segment, const double* records, int32_t count,
                                bool& stopReached);

    // Keeps only the samples from start - preSpan on, once they have arrived,
    // and counts times from start.
    void SetPendingStart(double start, double preSpan);
    bool HasPendingStart() const { return m_pendingStart != nullptr; }
    void DropPendingStart();
    // A provisional stream waiting for its start keeps a new stop value for
    // when the start is applied: true when it was kept.
    bool DeferStopValue(double stop);
    // Applies the pending start to the receiving segment once the samples from
    // start - preSpan on are there: the samples before go, the stream offset
    // becomes -start (in the time column, and in the dependent one when the
    // owner's measurement is of kind 1) and the provisional samples are
    // accepted. False, with nothing changed, while the samples have not arrived.
    bool ApplyPendingStart(ZDataSegment& segment, const IDataSetContainer* owner, StartOutcome& outcome);

private:
    struct PendingStart
    {
        double start = 0.0;
        double preSpan = 0.0;
        double stop = 0.0;
    };

    double m_offset = 0.0;
    double m_stopValue = 1.7976931348623157e308;
    bool m_provisional = false;
    // The newest stream time appended (stream offset included); NaN before any.
    double m_newestTime = std::numeric_limits<double>::quiet_NaN();
    // Stream records with their times moved, kept between blocks.
    std::vector<double> m_shiftedRecords;
    std::unique_ptr<PendingStart> m_pendingStart;
    ZDataValue m_heldValue;
};
