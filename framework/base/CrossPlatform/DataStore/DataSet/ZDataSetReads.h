#pragma once

#include "DataStore/DataSet/IDataRead.h"
#include "DataStore/DataSet/IFullReplayDataReadAccess.h"
#include "DataStore/DataSet/ZDataSegmentList.h"
#include "DataStore/DataSet/ZDataSetDoubleBuffer.h"
#include "DataStore/DataSet/ZDataSetLock.h"
#include "DataStore/DataSet/ZReplayWindow.h"

#include <QList>
#include <QVector>

#include <cstdint>

class ZDataSegment;

// The read side of a data set: the samples of its segment list, read under
// its read lock and limited to the visible samples while a replay runs (the
// full reads see every sample), the completed buffer of a collection frame,
// and the searches over the independent column. It holds the state every
// read needs (the lock, the segments, the replay window and the double
// buffer); the data set that derives from it changes that state under the
// write lock and answers the two things a read asks of it: how a number
// becomes text and which reading a stream holds. Reads may come from any
// thread.
class ZDataSetReads : public ZData::IDataRead, public ZData::IFullReplayDataReadAccess
{
public:
    static constexpr uint32_t NoIndex = 0xFFFFFFFFu;

    ZDataSetReads(const ZDataSetReads&) = delete;
    ZDataSetReads& operator=(const ZDataSetReads&) = delete;

    // IDataRead
    uint32_t GetDataCount() const override
    {
        return Reading([this] { return CountSamples(false); });
    }
    uint32_t GetAcceptedDataCount() const override;
    void GetDataCounts(uint32_t& count, uint32_t& accepted) const override;
    ZData::DataError GetStringAtIndex(uint32_t index, ZStringValue& value) const override;
    ZData::DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override
    {
        return ReadValue(index, value, false, false);
    }
    ZData::DataError GetStringsAtIndex(uint32_t first, uint32_t& count,
                                       QVector<ZStringValue>& values) const override
    {
        return Reading([&] { return m_segments.ReadStrings(first, CountSamples(false), count, values); });
    }
    // Hands visit(index, value) each sample of [first, last] (cut to the data
    // set) as GetStringAtIndex reads it, skipping unreadable ones, under one
    // read lock; stops early when visit answers false. Answers the samples
    // the data set held. visit may read this data set but not change it.
    template <class Visit> uint32_t VisitStringsAtIndices(uint32_t first, uint32_t last, Visit visit) const
    {
        return Reading([&] {
            const uint32_t count = CountSamples(false);
            ZStringValue value;
            for (uint64_t index = first; index <= last && index < count; ++index) {
                if (ReadStringLocked(uint32_t(index), count, value) == ZData::DataError::NoError &&
                    !visit(uint32_t(index), value))
                    break;
            }
            return count;
        });
    }
    ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const override
    {
        return ReadBlock(first, count, values, false, false);
    }
    // GetDataAtIndices straight into caller memory with room for count
    // values; count becomes the number read (0 on an error).
    ZData::DataError ReadDataInto(uint32_t first, uint32_t& count, ZDataValue* destination) const
    {
        return Reading(
            [&] { return m_segments.ReadBlockInto(first, CountSamples(false), count, destination, false); });
    }
    // ReadDataInto split into values and flags words, for a reader that
    // computes with doubles or reads lanes: every flags word read is written,
    // plain true when each is exactly ZDataValue::Real. count becomes the
    // number read (0 on an error).
    ZData::DataError ReadDataSplitInto(uint32_t first, uint32_t& count, double* values, uint32_t* flags,
                                       bool& plain) const
    {
        plain = false;
        return Reading([&] {
            return m_segments.ReadDependentSplitInto(first, CountSamples(false), count, values, flags, plain);
        });
    }
    bool ReadPlainValues(uint32_t first, uint32_t& count, double* values, uint32_t* flags, bool& plain,
                         ZData::DataError& error) const override
    {
        error = ReadDataSplitInto(first, count, values, flags, plain);
        return true;
    }
    ZData::DataError GetStringAtValue(const ZDataValue& x, uint32_t& index,
                                      ZStringValue& value) const override;
    ZData::DataError GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const override
    {
        return ReadAtValue(x, index, value, false);
    }
    ZData::DataError GetLastString(ZStringValue& value) const override;
    ZData::DataError GetLastData(ZDataValue& value) const override;
    ZData::DataError GetLastHeldString(ZStringValue& value) const override;
    ZData::DataError GetLastHeldData(ZDataValue& value) const override;
    ZData::DataError GetIndependentAtIndex(uint32_t index, ZDataValue& value) const override
    {
        return ReadValue(index, value, false, true);
    }
    ZData::DataError GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                             QVector<ZDataValue>& values) const override
    {
        return ReadBlock(first, count, values, false, true);
    }
    uint32_t FindIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const override
    {
        return SearchIndependentIndex(x, roundUp, mustExist, false);
    }
    uint32_t FindIndependentValue(const ZDataValue& x) const override
    {
        return SearchStoredIndependent(x, false);
    }
    // The dependent store's value at x: a store that models a function (a
    // model's calculated column) answers; stored samples refuse with
    // InvalidOperation.
    ZData::DataError EvaluateAt(const ZDataValue& x, ZDataValue& value) const override;

    // IFullReplayDataReadAccess
    uint32_t GetFullDataCount() const override
    {
        return Reading([this] { return CountSamples(true); });
    }
    ZData::DataError GetFullDataAtIndex(uint32_t index, ZDataValue& value) const override
    {
        return ReadValue(index, value, true, false);
    }
    ZData::DataError GetFullDataAtIndices(uint32_t first, uint32_t& count,
                                          QVector<ZDataValue>& values) const override
    {
        return ReadBlock(first, count, values, true, false);
    }
    ZData::DataError GetFullDataAtValue(const ZDataValue& x, uint32_t& index,
                                        ZDataValue& value) const override
    {
        return ReadAtValue(x, index, value, true);
    }
    ZData::DataError GetFullIndependentAtIndex(uint32_t index, ZDataValue& value) const override
    {
        return ReadValue(index, value, true, true);
    }
    ZData::DataError GetFullIndependentAtIndices(uint32_t first, uint32_t& count,
                                                 QVector<ZDataValue>& values) const override
    {
        return ReadBlock(first, count, values, true, true);
    }
    // The searches of IDataRead without the replay's limit.
    uint32_t FindFullIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const
    {
        return SearchIndependentIndex(x, roundUp, mustExist, true);
    }
    uint32_t FindFullIndependentValue(const ZDataValue& x) const { return SearchStoredIndependent(x, true); }

    // ---- segments ------------------------------------------------------------
    int GetSegmentCount() const
    {
        return Reading([this] { return m_segments.GetSize(); });
    }
    // The segment new samples go to, empty or not (null without segments);
    // a model's stores are read through it.
    ZDataSegment* GetReceivingSegment() const
    {
        return Reading([this] { return m_segments.GetReceiving(); });
    }
    // The segments that hold indexes of the absolute range [first, last], in
    // list order (an empty segment holds none).
    QList<ZDataSegment*> SegmentsInRange(uint32_t first, uint32_t last) const
    {
        return Reading([&] { return m_segments.InRange(first, last); });
    }

    // ---- the completed buffer -------------------------------------------------
    // Reads of the completed buffer, limited to the visible samples during a replay.
    uint32_t CompletedBufferCount() const
    {
        return Reading([this] { return m_buffers.GetCount(m_segments, m_replay); });
    }
    ZData::DataError CompletedBufferValue(uint32_t index, ZDataValue& value) const
    {
        return ReadCompleted(index, value, false);
    }
    ZData::DataError CompletedBufferValues(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) const
    {
        return ReadCompletedBlock(first, count, values, false);
    }
    ZData::DataError CompletedBufferIndependentValue(uint32_t index, ZDataValue& value) const
    {
        return ReadCompleted(index, value, true);
    }
    ZData::DataError CompletedBufferIndependentValues(uint32_t first, uint32_t& count,
                                                      QVector<ZDataValue>& values) const
    {
        return ReadCompletedBlock(first, count, values, true);
    }
    ZData::DataError CompletedBufferLastValue(ZDataValue& value) const
    {
        return Reading([&] { return m_buffers.ReadLastValue(m_segments, m_replay, value); });
    }
    // The dependent value of the completed buffer at the independent value x.
    ZData::DataError CompletedBufferValueAt(const ZDataValue& x, uint32_t& index, ZDataValue& value) const
    {
        return Reading([&] { return m_buffers.ReadValueAt(m_segments, m_replay, x, index, value); });
    }

protected:
    ZDataSetReads() = default;
    ~ZDataSetReads() override = default;

    // Asked under the read lock. The text of a numeric sample: false when the
    // column has no number format, and the text is left empty then.
    virtual bool FormatSample(const ZDataValue& number, ZStringValue& text) const = 0;
    // The newest reading a stream holds for sample and hold; empty when none.
    virtual ZDataValue GetHeldSample() const = 0;

    // Runs read under the read lock (write under the write lock) and gives
    // back its answer.
    template <class Read> auto Reading(Read read) const -> decltype(read())
    {
        ZDataSetLock::ReadGuard locker(m_lock);
        return read();
    }
    template <class Write> auto Writing(Write write) -> decltype(write())
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        return write();
    }

    // The samples readers see (all when full, else the visible ones). The
    // caller holds the lock.
    uint32_t CountSamples(bool full) const;
    // GetStringAtIndex for a caller that holds the lock and counted the samples.
    ZData::DataError ReadStringLocked(uint32_t index, uint32_t count, ZStringValue& value) const;
    bool HasUniformSpacing(bool independent) const
    {
        return Reading([&] { return m_segments.HasUniformSpacing(independent); });
    }
    double GetSpacing(bool independent) const
    {
        return Reading([&] { return m_segments.GetSpacing(independent); });
    }
    // Whether a segment holds an excluded (or an included) sample in [first, last].
    bool HasMarkedDataIn(uint32_t first, uint32_t last, bool excluded) const
    {
        return Reading([&] { return m_segments.HasMarkedDataIn(first, last, excluded); });
    }
    // The first segment's offset of one column.
    bool HasOffset(bool independent) const;
    double GetOffset(bool independent) const;

    // In the data set itself: every read takes it, one pointer less to follow.
    mutable ZDataSetLock m_lock;
    ZDataSegmentList m_segments;
    ZReplayWindow m_replay;
    ZDataSetDoubleBuffer m_buffers;

private:
    // Reads the segments under the lock it holds.
    friend class ZDataSetReadView;
    // Reads the segments for the transported forms.
    friend class ZDataSetSampleTransfer;

    ZData::DataError ReadValue(uint32_t index, ZDataValue& value, bool full, bool independent) const;
    ZData::DataError ReadBlock(uint32_t first, uint32_t& count, QVector<ZDataValue>& values, bool full,
                               bool independent) const
    {
        return Reading(
            [&] { return m_segments.ReadBlock(first, CountSamples(full), count, values, independent); });
    }
    ZData::DataError ReadAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value, bool full) const
    {
        return Reading([&] { return m_segments.ReadAtValue(x, CountSamples(full), index, value); });
    }
    ZData::DataError ReadCompleted(uint32_t index, ZDataValue& value, bool independent) const
    {
        return Reading([&] { return m_buffers.ReadValue(m_segments, m_replay, index, value, independent); });
    }
    ZData::DataError ReadCompletedBlock(uint32_t first, uint32_t& count, QVector<ZDataValue>& values,
                                        bool independent) const
    {
        return Reading(
            [&] { return m_buffers.ReadValues(m_segments, m_replay, first, count, values, independent); });
    }
    uint32_t SearchIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist, bool full) const;
    uint32_t SearchStoredIndependent(const ZDataValue& x, bool full) const;
};
