#pragma once

#include "DataStore/DataSet/ZDataSetTransactionList.h"
#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZProvisionalCounts.h"
#include "DataStore/Values/ZStringValue.h"

#include <QUuid>
#include <QVector>
#include <cstdint>
#include <memory>

class ZDataSegment;
class ZDataSegmentList;
class ZLiveStreamWriter;
class ZReplayWindow;

// The edits of a data set's samples on its segment list: each checks its
// input, changes the segments, brings the replay window along and tells what
// changed, for the data set to announce once its lock is free. It also keeps
// the records of the changes that can be undone (deletions, exclusion marks,
// offsets) and undoes them. No lock of its own: the data set holds its write
// lock around every call, and its read lock around the const ones.
class ZDataSetEditor
{
public:
    static constexpr uint32_t NoIndex = 0xFFFFFFFFu;

    // What an edit did: error, and the samples [first, last] that changed as
    // kind (Undefined when there is nothing to announce). sampled and
    // dependentOnly go into the announcement as they are; withOwnerState
    // tells whether the owner's state goes with it.
    struct Change
    {
        ZData::DataError error = ZData::DataError::NoError;
        uint32_t first = NoIndex;
        uint32_t last = NoIndex;
        ZData::DataChangeType kind = ZData::DataChangeType::Undefined;
        bool sampled = false;
        bool dependentOnly = false;
        bool withOwnerState = true;
    };

    ZDataSetEditor(ZDataSegmentList& segments, ZReplayWindow& replay);
    ZDataSetEditor(const ZDataSetEditor&) = delete;
    ZDataSetEditor& operator=(const ZDataSetEditor&) = delete;

    // ---- appends, inserts and replacements ------------------------------
    // After the newest sample, the independent values moved by offset. The
    // replay window stays as it is: appended samples wait for its next move.
    Change AppendPair(const ZDataValue& independent, const ZDataValue& dependent, double offset);
    Change AppendText(const ZDataValue& independent, const ZStringValue& dependent, double offset);
    Change AppendBlock(const QVector<ZDataValue>& independent, const QVector<ZDataValue>& dependent,
                       double offset);
    Change AppendArrays(const ZDataValue* independent, const ZDataValue* dependent, uint32_t count,
                        double offset, const ZProvisionalCounts* provisional = nullptr);
    // Before the sample at index (or at the end); the dependent value is a
    // number or, with text set, a text.
    Change InsertPair(uint32_t index, const ZDataValue& independent, const ZDataValue* dependent,
                      const ZStringValue* text);
    // The existing pair at index, announced only when it differs.
    Change ReplacePair(uint32_t index, const ZDataValue& independent, const ZDataValue* dependent,
                       const ZStringValue* text);
    Change InsertBlock(uint32_t index, const QVector<ZDataValue>& independent,
                       const QVector<ZDataValue>& dependent);
    // Overwrites from index on (values past the end are appended); without
    // independent values only the dependent ones change. With truncate the
    // samples after the block are deleted.
    Change WriteBlock(uint32_t index, const QVector<ZDataValue>& independent,
                      const QVector<ZDataValue>& dependent, bool truncate);
    // Decoded raw samples over existing ones and after the last one.
    Change WriteRawValues(uint32_t first, bool withIndependent, const QVector<ZDataValue>& independentValues,
                          const QVector<ZDataValue>& dependentValues);
    // The receiving segment replaced by segment: the samples both covered.
    Change ReplaceReceiving(std::unique_ptr<ZDataSegment> segment);

    // ---- clearing and deleting ---------------------------------------------
    // Empties one sample: Modified, or Deleted when the stores dropped the
    // emptied tail; nothing when it was empty already.
    Change ClearAt(uint32_t index);
    // Empties the samples of [first, last] (clipped to the end).
    Change ClearRange(uint32_t first, uint32_t last);
    Change DeleteAt(uint32_t index);
    // Deletes [first, last]; with record, a deletion inside one segment is
    // kept as a transaction (unless suppressRecord) whose id is written to id.
    Change DeleteRange(QUuid& id, uint32_t first, uint32_t last, bool record, bool suppressRecord);
    // Whether a deletion took samples since the samples were last cleared.
    bool HasDataBeenDeleted() const { return m_dataHasBeenDeleted; }
    void SetDataHasBeenDeleted(bool deleted) { m_dataHasBeenDeleted = deleted; }

    // ---- previews of a live stream --------------------------------------------
    // Drops the provisional samples of the receiving segment and the stream's
    // pending start; the stream goes on after the newest sample that stayed.
    Change DiscardPreview(ZLiveStreamWriter& stream);
    // Sample and hold: the preview sample at index gets the independent value
    // x and repeats the newest reading (the one the stream holds, unless the
    // newest sample is provisional); earlier preview samples of the receiving
    // segment go. One Modified range covers both.
    Change SetPreviewValue(uint32_t index, const ZDataValue& x, ZLiveStreamWriter& stream);

    // ---- computed columns ----------------------------------------------------
    // The receiving segment's computed stores reach value, growing or
    // shrinking, but never pass stop; reached tells whether they reach stop.
    Change ExtendToValue(const ZDataValue& value, double stop, bool provisional, bool& reached);
    // The samples start again as the range [start, end], end held at stop.
    Change ResetRange(const ZDataValue& start, const ZDataValue& end, double stop, bool provisional,
                      bool& reached);

    // ---- transactions ----------------------------------------------------------
    const ZDataSetTransactionList& GetTransactions() const { return m_transactions; }
    ZDataSetTransactionList& GetTransactions() { return m_transactions; }
    // Undoes the newest transaction when it is the deletion id.
    Change RecoverDeletion(const QUuid& id);
    // Sets (or clears) the exclusion marks of [first, last], recorded (id
    // written to id) unless suppressRecord.
    Change MarkRange(QUuid& id, uint32_t first, uint32_t last, bool suppressRecord, bool exclude);
    // Takes the newest transaction out when it is the exclusion id; null otherwise.
    std::unique_ptr<ZDataSetTransaction> TakeExclusion(const QUuid& id);
    // One column's offset in every segment, recorded unless suppressRecord.
    Change SetOffset(double offset, bool suppressRecord, bool dependent);

private:
    // The change of [first, last] as kind.
    static Change Changed(ZData::DataError error, uint32_t first, uint32_t last, ZData::DataChangeType kind);
    // An edit with nothing to announce.
    static Change Silent(ZData::DataError error);
    // Runs one append on the receiving segment, then tells the appended range.
    template <class Append> Change AppendToReceiving(Append append);
    // Records a transaction with a new id and gives that id back.
    QUuid Record(std::unique_ptr<ZDataSetTransaction> record);
    // Readies [first, reached] of one segment for its deletion (see DeleteRange).
    ZData::DataError PrepareDeletion(ZDataSegment& segment, QUuid& id, uint32_t first, uint32_t reached,
                                     bool record, bool suppressRecord);

    ZDataSegmentList& m_segments;
    ZReplayWindow& m_replay;
    ZDataSetTransactionList m_transactions;
    bool m_dataHasBeenDeleted = false;
};
