/*
 * Ties one data set's segments, edit history, live stream, replay view and saved form together,
 * leaving the detailed work to the member helpers. Samples from a stream come in through the
 * handlers of StreamHandlers, are written to the receiving segment in OnNewData and are then
 * announced to listeners. Methods that change samples do so under the write lock of m_lock, note
 * the affected index range in local variables, and announce it once the lock is released, so a
 * handler can read the data set again. After a change of the segments, the visible count of a
 * replay is brought up to date under that same lock.
 */
#include "DataStore/DataSet/ZDataSet.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataReplayControl.h"
#include "DataStore/DataSet/IDataSetContainer.h"
#include "DataStore/DataSet/ZDataSegment.h"
#include "DataStore/DataSet/ZDataSetSampleTransfer.h"
#include "DataStore/DataSet/ZDataStats.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Values/ZDataToken.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "HardwareInterfaces/IDataStreamProvider.h"

#include <QDomElement>
#include <limits>

using ZData::DataChangeType;
using ZData::DataError;

// Takes ownership of both stores and puts them into the first segment, which is also the receiving
// one. The segment expects the dependent store first, the reverse of the parameter order here.
ZDataSet::ZDataSet(const QUuid& dataSetId, uint32_t dataGroupNumber, int32_t dataGroup, bool readOnly,
                   int32_t independentVariableType, std::unique_ptr<IDataStorage> independent,
                   std::unique_ptr<IDataStorage> dependent, IDataSetContainer* owner)
    : m_dataSetId(dataSetId), m_dataGroupNumber(dataGroupNumber), m_dataGroup(dataGroup), m_ownerLink(owner),
      m_independentVariableType(independentVariableType), m_readOnly(readOnly)
{
    m_segments.Append(std::make_unique<ZDataSegment>(std::move(dependent), std::move(independent)));
    // Run parameters are followed only by a data set that belongs to a group; LoadAttributes makes
    // the same test once it knows the loaded group.
    if (m_dataGroup != ZData::NoGroupCode)
        m_runParameters.Follow();
}

// Starts without a segment. Until one is added, copied or loaded, methods that need a receiving
// segment return an error or do nothing, as ReserveRoomFor and ProcessPendingStart show.
ZDataSet::ZDataSet(IDataSetContainer* owner) : m_ownerLink(owner) {}

// The order matters: stream and replay are cut off first so that neither calls into a
// half-destroyed object, then Deleted is raised, and only then do the segments and the id go.
ZDataSet::~ZDataSet()
{
    m_announcer.SenderDestroyed();
    DetachStream();
    // A replay still running ends without announcing the samples it hid.
    if (ZData::IDataReplayControl* control = m_replay.Abandon())
        control->ReplayTimeUpdated.RemoveHandler(MakeDelegate(this, &ZDataSet::OnReplayTimeUpdated));
    // Raised while the segments and the id are still in place, so a handler can still tell which
    // data set is going.
    ZData::ZDataSetDeletedEventArgs args(m_dataSetId, this);
    Deleted.Raise(*this, args);
    m_runParameters.StopFollowing();
    // The stores close while the data set still has its id.
    m_segments.TakeAll();
    m_dataSetId = QUuid();
}

// ---- description -------------------------------------------------------

void ZDataSet::SetName(const QString& name)
{
    // The label reports whether anything changed; without a change no event is raised.
    if (!m_label.SetName(m_dataGroup, m_dataGroupNumber, name))
        return;
    ZData::ZDataSetNameChangedEventArgs args(name);
    NameChanged.Raise(*this, args);
}

// A start time set on the data set itself wins; otherwise the start time of its run is used, which
// is an invalid QDateTime for groups other than RunGroup.
QDateTime ZDataSet::GetStartTime() const
{
    if (m_startTime.isValid())
        return m_startTime;
    return GetRunTime(ZData::RunParameterIds::RunStartTime);
}

QDateTime ZDataSet::GetStopTime() const
{
    return GetRunTime(ZData::RunParameterIds::RunStopTime);
}

// The time a run parameter holds for the data set's run; none for other groups.
QDateTime ZDataSet::GetRunTime(const QUuid& parameter) const
{
    if (m_dataGroup != RunGroup)
        return QDateTime();
    return ZDataSetRunParameters::GetRunTime(m_dataGroupNumber, parameter);
}

quint32 ZDataSet::GetSymbolColor()
{
    return GetSymbol()->GetColor();
}

void ZDataSet::SetSymbol(const ZDataSymbol& symbol)
{
    if (!m_label.SetSymbol(symbol))
        return;
    // The event carries the label's own copy, which exists once SetSymbol has succeeded, and not
    // the caller's argument.
    ZData::ZDataSymbolChangedEventArgs args(*m_label.PeekSymbol());
    SymbolChanged.Raise(*this, args);
}

// ---- segments ----------------------------------------------------------

void ZDataSet::AddSegment(std::unique_ptr<IDataStorage> dependent, std::unique_ptr<IDataStorage> independent)
{
    // Takes no lock itself; StartNewSegment wraps the call in the write lock. The new segment gets
    // the collection counter of m_buffers, as the segments made in ReplaceReceivingStores and
    // CopyFrom do.
    auto segment = std::make_unique<ZDataSegment>(std::move(dependent), std::move(independent));
    segment->SetCollectionCounter(m_buffers.GetCollectionCounter());
    m_segments.Append(std::move(segment));
}

void ZDataSet::StartNewSegment(std::unique_ptr<IDataStorage> dependent,
                               std::unique_ptr<IDataStorage> independent)
{
    ZDataSetLock::WriteGuard locker(m_lock);
    AddSegment(std::move(dependent), std::move(independent));
}

void ZDataSet::AppendSegment(std::unique_ptr<IDataStorage> dependent,
                             std::unique_ptr<IDataStorage> independent)
{
    AddSegment(std::move(dependent), std::move(independent));
    // The new receiving segment is the completed buffer as well.
    m_buffers.Reset();
}

void ZDataSet::ConvertCalculatedStores()
{
    for (const auto& segment : m_segments) {
        segment->StoreComputedValues(true);
        segment->StoreComputedValues(false);
    }
    m_buffers.StoreComputedValues();
}

// Both stores are needed: if either is null nothing changes, and the other one is destroyed with
// its parameter.
void ZDataSet::ReplaceReceivingStores(std::unique_ptr<IDataStorage> dependent,
                                      std::unique_ptr<IDataStorage> independent)
{
    if (!dependent || !independent)
        return;
    // Without a detached buffer the receiving segment is the completed buffer,
    // so the new one takes that role too.
    auto segment = std::make_unique<ZDataSegment>(std::move(dependent), std::move(independent));
    segment->SetCollectionCounter(m_buffers.GetCollectionCounter());
    ZDataSetEditor::Change change;
    {
        // The segment is built before the lock is taken, and the change is published after it is
        // released, so the lock covers the swap alone.
        ZDataSetLock::WriteGuard locker(m_lock);
        change = m_editor.ReplaceReceiving(std::move(segment));
    }
    PublishInSamplingMode(change);
}

// Copies the description first, then the samples. The symbol, group number and name are copied
// only on request, while the id is always the one given. The data set also leaves its live state:
// the stream is detached and the statistics are dropped.
void ZDataSet::CopyFrom(ZDataSet& source, const QUuid& id, bool copySymbol, bool copyGroupNumber,
                        bool copyName)
{
    m_dataSetId = id;
    if (&source == this)
        return; // A data set is already a copy of itself; only the id changes.
    m_dataGroup = source.m_dataGroup;
    m_independentVariableType = source.m_independentVariableType;
    m_readOnly = source.m_readOnly;
    if (copyGroupNumber)
        m_dataGroupNumber = source.m_dataGroupNumber;
    if (copyName)
        m_label.SetOwnName(source.GetName());
    m_live = false;
    m_growing = false;
    DetachStream();
    m_statistics.reset();
    if (copySymbol && source.m_label.PeekSymbol())
        m_label.SetSymbol(*source.m_label.PeekSymbol());

    // The clones are made under the source's lock only, so two data sets
    // never wait for each other's locks.
    ZDataSegmentList::Segments copies;
    {
        ZDataSetLock::ReadGuard locker(source.m_lock);
        copies = source.m_segments.CloneAll();
    }
    // Without a cloned segment the present samples stay and no event is raised.
    if (copies.empty())
        return;
    const int32_t samplingMode = source.GetSamplingMode();
    // Forced, because m_readOnly was just taken from the source and would otherwise refuse the
    // clearing. ClearAllData locks for itself and raises DataCleared for the old samples, so it
    // must run before the write lock below is taken.
    if (!m_segments.IsEmpty())
        ClearAllData(true);
    uint32_t count = 0;
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        for (auto& copy : copies)
            copy->SetCollectionCounter(m_buffers.GetCollectionCounter());
        m_segments.Assign(std::move(copies));
        m_buffers.Reset();
        count = CountSamples(true);
        UpdateVisibleCountLocked();
    }
    // The test for zero also protects count - 1, which is unsigned and would wrap to 0xFFFFFFFF.
    // With 250 copied samples the event covers 0 to 249.
    if (count > 0 && DataSetChanged.GetHandlerCount() > 0) {
        ZData::ZDataChangedEventArgs args(0, count - 1, DataChangeType::Appended, samplingMode != 0);
        DataSetChanged.Raise(*this, args);
    }
}

DataError ZDataSet::CopyReceivingRange(uint32_t first, uint32_t count,
                                       std::unique_ptr<IDataStorage>& independent,
                                       std::unique_ptr<IDataStorage>& dependent, bool completedBuffer) const
{
    // Both results are emptied first, so the caller never keeps stores from an earlier call when
    // this one fails.
    independent.reset();
    dependent.reset();
    ZDataSetLock::ReadGuard locker(m_lock);
    const ZDataSegment* segment =
        completedBuffer ? m_buffers.GetCompleted(m_segments) : m_segments.GetReceiving();
    return segment ? segment->CopyRange(first, count, independent, dependent) : DataError::StorageBufferError;
}

// ---- reads -------------------------------------------------------------

DataError ZDataSet::GetRawIndependentAtIndex(uint32_t index, ZDataValue& value) const
{
    // Only time values carry a stream offset; for any other independent variable there is no raw
    // value to give back.
    if (m_independentVariableType != TimeVariable)
        return DataError::InvalidOperation;
    // One read lock covers the value and the offset, since SetStreamOffset changes the offset
    // under the write lock. After SetStreamOffset(5) the offset is -5, so a stored time of 2 gives
    // 2 - (-5) = 7.
    ZDataSetLock::ReadGuard locker(m_lock);
    const DataError error = GetIndependentAtIndex(index, value);
    if (!Failed(error))
        value = value - m_stream.GetOffset();
    return error;
}

uint32_t ZDataSet::FindIndexOfValue(const ZDataValue& x) const
{
    if (m_independentVariableType != TimeVariable)
        return NoIndex;
    // The read lock is held for the whole search, so no change can move the
    // samples between two probes.
    ZDataSetLock::ReadGuard locker(m_lock);
    // The visible count goes along, so samples hidden by a running replay are kept apart from
    // those readers see.
    return m_segments.FindIndexOfTime(x, CountSamples(false));
}

// ---- replay view ---------------------------------------------------------

void ZDataSet::SetReplayWindow(bool active, uint32_t visibleCount)
{
    ZDataSetLock::WriteGuard locker(m_lock);
    // The total is counted under the same lock that sets the window, so both refer to the same
    // samples.
    m_replay.SetWindow(active, visibleCount, CountSamples(true));
}

void ZDataSet::SetHeldValue(const ZDataValue& value)
{
    ZDataSetLock::WriteGuard locker(m_lock);
    m_stream.Hold(value);
}

// The caller holds the write lock.
void ZDataSet::UpdateVisibleCountLocked()
{
    // Needed after each change of the segments or their counts; without it a replay would go on
    // with a limit worked out for the former samples.
    m_replay.Update(m_segments);
}

// ---- edits ------------------------------------------------------------------

// A change announced as sampled when the run samples by events.
DataError ZDataSet::PublishInSamplingMode(ZDataSetEditor::Change change)
{
    // The tests run from left to right, so the sampling mode is asked for only when there is a
    // change and somebody listens to it.
    change.sampled =
        change.kind != DataChangeType::Undefined && m_announcer.HasListeners() && GetSamplingMode() != 0;
    return m_announcer.Publish(change, false);
}

DataError ZDataSet::ReserveRoomFor(uint32_t more)
{
    ZDataSetLock::WriteGuard locker(m_lock);
    // Room is made in the receiving segment alone, as new samples go nowhere else.
    ZDataSegment* segment = m_segments.GetReceiving();
    return segment ? segment->ReserveRoomFor(more) : DataError::UnitializedStorage;
}

bool ZDataSet::HoldsIndex(uint32_t index) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    // Looks at every stored sample, with no regard to the limit a replay sets for readers.
    return m_segments.Find(index) != nullptr;
}

// An index that holds a sample is replaced, any other is passed on as an insert. With 10 samples,
// index 9 is replaced and index 10 becomes an insert at the end.
DataError ZDataSet::SetOrInsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                           const ZDataValue& dependent, bool force)
{
    return HoldsIndex(index) ? ReplaceDataAtIndex(index, independent, dependent, force)
                             : InsertDataAtIndex(index, independent, dependent, force);
}

// The text counterpart of SetOrInsertDataAtIndex, choosing between replace and insert by the same
// test.
DataError ZDataSet::SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                   const ZStringValue& dependent)
{
    return HoldsIndex(index) ? ReplaceStringAtIndex(index, independent, dependent)
                             : InsertStringAtIndex(index, independent, dependent);
}

DataError ZDataSet::SetDataAtValue(const ZDataValue& independent, const ZDataValue& dependent)
{
    if (m_readOnly)
        return DataError::DataIsReadOnly;
    uint32_t index = NoIndex;
    bool found = false;
    {
        ZDataSetLock::ReadGuard locker(m_lock);
        // The store gives one index for both cases: the place of the equal value when found is
        // set, else the place where the new value belongs. Without an independent store index
        // stays NoIndex and the call ends in StorageBufferError.
        if (IDataStorage* store = m_segments.GetFirstStore(true))
            index = store->FindInsertIndex(independent, found);
    }
    if (index == NoIndex)
        return DataError::StorageBufferError;
    return found ? ReplaceDataAtIndex(index, independent, dependent)
                 : InsertDataAtIndex(index, independent, dependent);
}

// Leaves one empty receiving segment at index 0 if there was any segment. The state tied to the
// old samples goes with them: the buffers, the mark that data were deleted and the newest stream
// time. force overrides the read-only state.
DataError ZDataSet::ClearAllData(bool force)
{
    if (m_readOnly && !force)
        return DataError::DataIsReadOnly;
    uint32_t count = 0;
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        // Counted before the segments are emptied, because the event has to name the range that
        // went: 100 samples are reported as 0 to 99, and an empty data set raises nothing.
        count = CountSamples(true);
        m_segments.ClearAll();
        m_buffers.Reset();
        m_editor.SetDataHasBeenDeleted(false);
        m_stream.ForgetNewestTime();
        UpdateVisibleCountLocked();
    }
    if (count > 0 && DataCleared.GetHandlerCount() > 0) {
        ZData::ZDataChangedEventArgs args(0, count - 1, DataChangeType::Deleted);
        DataCleared.Raise(*this, args);
    }
    return DataError::NoError;
}

DataError ZDataSet::ExtendDataToValue(const ZDataValue& value, bool provisional, bool force)
{
    // Filled in by the lambda while Edit runs it, and still false if the lambda is never run. The
    // owner is told that the stop was reached only when the edit also succeeded.
    bool reached = false;
    const DataError error = Edit(force, true, [&] {
        return m_editor.ExtendToValue(value, m_stream.GetStopValue(), provisional, reached);
    });
    m_ownerLink.ReportStopReached(reached && !Failed(error));
    return error;
}

DataError ZDataSet::ResetDataRange(const ZDataValue& start, const ZDataValue& end, bool provisional,
                                   bool force)
{
    // Works as in ExtendDataToValue: the editor sets it, and a failed edit counts as not reached.
    bool reached = false;
    const DataError error = Edit(force, true, [&] {
        return m_editor.ResetRange(start, end, m_stream.GetStopValue(), provisional, reached);
    });
    m_ownerLink.ReportStopReached(reached && !Failed(error));
    return error;
}

// ---- transactions ----------------------------------------------------------------

DataError ZDataSet::MarkRange(QUuid& id, uint32_t first, uint32_t last, bool suppressRecord, bool force,
                              bool exclude)
{
    // Cleared first, so a refused edit leaves the caller with a null id and not with that of an
    // earlier transaction.
    id = QUuid();
    return Edit(force, false, [&] { return m_editor.MarkRange(id, first, last, suppressRecord, exclude); });
}

DataError ZDataSet::RecoverExcludedDataBlock(const QUuid& id)
{
    if (m_readOnly)
        return DataError::DataIsReadOnly;
    std::unique_ptr<ZDataSetTransaction> record;
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        // The record leaves the editor under the lock and belongs to this method from then on; it
        // is undone after the lock is released and destroyed on return.
        record = m_editor.TakeExclusion(id);
    }
    if (!record)
        return DataError::TransactionIDNotFound;
    return m_transactionReplay.UndoExclusion(*record);
}

// Reverts the newest transaction only: an id further down the stack ends in TransactionIDNotFound,
// as does an empty stack.
DataError ZDataSet::RevertTransaction(const QUuid& id)
{
    // Stays -1, which no case handles, unless the id matches. The type is copied out under the
    // lock so that the record itself isn't used after it.
    int32_t type = -1;
    {
        ZDataSetLock::ReadGuard locker(m_lock);
        const ZDataSetTransaction* top = m_editor.GetTransactions().GetTop();
        if (top && top->id == id)
            type = top->type;
    }
    switch (type) {
    case ZDataSetTransaction::Deletion:
        return RecoverDeletedDataBlock(id);
    case ZDataSetTransaction::Exclusion:
        return RecoverExcludedDataBlock(id);
    case ZDataSetTransaction::Offset:
        // An offset change is kept only to be replayed; the value it
        // replaced is not kept, so it stays on the stack.
        return DataError::InvalidOperation;
    default:
        return DataError::TransactionIDNotFound;
    }
}

DataError ZDataSet::SetOffset(double offset, bool suppressRecord, bool dependent)
{
    ZDataSetEditor::Change change;
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        change = m_editor.SetOffset(offset, suppressRecord, dependent);
    }
    return PublishInSamplingMode(change);
}

bool ZDataSet::TakeTransactions(ZDataSetTransactionList& list)
{
    ZDataSetLock::WriteGuard locker(m_lock);
    list.TakeFrom(m_editor.GetTransactions());
    return true;
}

// The counterpart of TakeTransactions: the records move back into the editor and are applied to
// the samples again.
bool ZDataSet::ReplayTransactions(ZDataSetTransactionList& list)
{
    // Holds plain pointers; the editor's list still owns the records, so they have to stay there
    // until the replay is done.
    std::vector<ZDataSetTransaction*> replay;
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        m_editor.GetTransactions().TakeFrom(list);
        replay = m_editor.GetTransactions().GetRecords();
    }
    // Applied again from a snapshot: the operations record nothing.
    m_transactionReplay.Replay(replay);
    return true;
}

// ---- live collection -----------------------------------------------------------------

void ZDataSet::AttachStream(Zuzer::IDataStreamProvider* provider)
{
    // A null provider is ignored before anything is detached, so the present stream stays
    // connected.
    if (!provider)
        return;
    DetachStream();
    m_streamLink.Attach(provider);
}

void ZDataSet::DetachStream()
{
    // The link is cut before the held value and the newest time are dropped, so that a later block
    // of the old stream doesn't set them again.
    m_streamLink.Detach();
    ZDataSetLock::WriteGuard locker(m_lock);
    m_stream.ReleaseHeldValue();
    m_stream.ForgetNewestTime();
}

// The handlers capture this, so they must not outlive the data set; the destructor detaches the
// stream for that reason. A frame that begins or ends maps to the start or end of a buffered
// collection, and a lost stream detaches itself.
ZDataSetStreamLink::Handlers ZDataSet::StreamHandlers()
{
    ZDataSetStreamLink::Handlers handlers;
    handlers.data = [this](Zuzer::IDataStreamProvider& stream, Zuzer::ZNewDataEventArgs& args) {
        OnNewData(stream, args);
    };
    handlers.frame = [this](bool begins) {
        if (begins)
            BeginDataCollection();
        else
            EndDataCollection();
    };
    handlers.lost = [this] { DetachStream(); };
    return handlers;
}

void ZDataSet::SetStreamOffset(double x)
{
    if (m_independentVariableType != TimeVariable)
        return;
    ZDataSetLock::WriteGuard locker(m_lock);
    // Stored with its sign reversed, which GetRawIndependentAtIndex relies on when it subtracts
    // the offset.
    m_stream.SetOffset(-x);
}

// Writes one block into the receiving segment, then announces it, reports a reached stop and last
// of all tries a pending start, since the new samples may be the ones it was waiting for.
void ZDataSet::OnNewData(Zuzer::IDataStreamProvider&, Zuzer::ZNewDataEventArgs& args)
{
    const double* records = args.GetRecords();
    // A block without records counts as empty: nothing is written, but the stop report and the
    // pending start are still handled.
    const int32_t total = records ? args.GetRecordCount() : 0;
    bool stopReached = false;
    uint32_t firstNew = 0;
    uint32_t end = NoIndex;
    DataError error = DataError::NoError;
    if (total > 0) {
        // One write lock for the whole block: the scan reads the newest time,
        // the offset and the stop value that the append relies on.
        ZDataSetLock::WriteGuard locker(m_lock);
        ZDataSegment* segment = m_segments.GetReceiving();
        // Worked out from base and count before the write, so it also holds for an empty segment.
        // With base 100 and 20 samples it is 120; five new ones move the end to 124 and 120 to 124
        // is announced. If nothing was added, the end is still 119 and the test below skips the
        // announcement.
        firstNew = segment ? segment->GetBaseIndex() + segment->GetCount() : 0;
        error = m_stream.WriteBlock(segment, records, total, stopReached);
        end = segment ? segment->GetEndIndex() : NoIndex;
    }
    // A failed write is reported to the owner instead of being announced, and its stop does not
    // count as reached.
    if (Failed(error))
        m_ownerLink.ReportStorageFailure(error);
    else if (end != NoIndex && firstNew <= end)
        m_announcer.Announce(firstNew, end, DataChangeType::Appended, true, false, false, OwnerState());
    m_ownerLink.ReportStopReached(stopReached && !Failed(error));
    if (m_stream.HasPendingStart())
        ProcessPendingStart();
}

DataError ZDataSet::SetStopValue(double x)
{
    // The stream writer may keep the value for later; in that case no sample is touched now.
    if (m_stream.DeferStopValue(x))
        return DataError::NoError;
    m_stream.SetStopValue(x);
    if (m_independentVariableType != TimeVariable)
        return DataError::NoError;
    uint32_t from = NoIndex;
    uint32_t count = 0;
    {
        // The first index to go and the total are read under one lock so that they fit together.
        // With times 0, 1, 2, 3, 4 and a stop at 2, from is 3 and count is 5, so 3 to 4 are
        // deleted. Testing for a count of 0 first keeps count - 1 from wrapping.
        ZDataSetLock::ReadGuard locker(m_lock);
        from = m_segments.FindFirstTimePast(x);
        count = CountSamples(true);
    }
    // The samples past the stop value go.
    if (from == NoIndex || count == 0 || from > count - 1)
        return DataError::NoError;
    QUuid ignored;
    return _DeleteDataRange(ignored, from, count - 1, false, false, true);
}

// Tries the start at once; if it can't be applied yet, OnNewData tries again after each block.
void ZDataSet::StartAtValue(double start, double preSpan)
{
    m_stream.SetPendingStart(start, preSpan);
    ProcessPendingStart();
}

void ZDataSet::ProcessPendingStart()
{
    if (!m_stream.HasPendingStart())
        return;
    ZLiveStreamWriter::StartOutcome outcome;
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        ZDataSegment* segment = m_segments.GetReceiving();
        // The start stays pending here, to be tried again once there is a segment to receive
        // samples.
        if (!segment)
            return;
        // True when the samples were changed: the bases of the segments and the visible count then
        // no longer fit and are renewed before the lock goes.
        if (m_stream.ApplyPendingStart(*segment, GetOwner(), outcome)) {
            m_segments.Renumber();
            UpdateVisibleCountLocked();
        }
    }
    // Set only after the write lock is released, because SetStopValue takes the lock itself. A
    // stop of 0.0 means the outcome brings none.
    if (outcome.stop != 0.0)
        SetStopValue(outcome.stop);
    // The samples before the start went and the rest moved: the data were reset.
    if (outcome.last != NoIndex)
        m_announcer.Announce(0, outcome.last, DataChangeType::Modified, true, false, false, true, true);
    else if (outcome.noRange)
        m_announcer.Announce(NoIndex, NoIndex, DataChangeType::Attribute_Preview, true, false, false, true);
}

void ZDataSet::AcceptPreviewValues()
{
    // Both stay NoIndex when the segment had no preview samples to accept. The change of state is
    // then announced without a range, and only if OwnerState is true.
    uint32_t first = NoIndex;
    uint32_t last = NoIndex;
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        if (ZDataSegment* segment = m_segments.GetReceiving())
            segment->AcceptPreviewData(first, last);
    }
    if (first != NoIndex && last != NoIndex)
        m_announcer.Announce(first, last, DataChangeType::Attribute_Preview, true, false, false,
                             OwnerState());
    else if (OwnerState())
        m_announcer.Announce(NoIndex, NoIndex, DataChangeType::Attribute_Preview, true, false, false, true);
}

// ---- replay --------------------------------------------------------------------------

void ZDataSet::BeginReplay(ZData::IDataReplayControl* control)
{
    // A replay moves along time, so other independent variables take no part in one.
    if (!control || m_independentVariableType != TimeVariable)
        return;
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        if (!m_replay.Begin(control, m_segments))
            return;
        m_growing = true;
    }
    // Added with the lock released, as OnReplayTimeUpdated takes the write lock itself.
    control->ReplayTimeUpdated.AddHandler(MakeDelegate(this, &ZDataSet::OnReplayTimeUpdated));
    // From here on the control is used only while this subscription lives:
    // a control destroyed before the replay ends takes it along.
    ZDataSetLock::WriteGuard locker(m_lock);
    m_replay.SetSubscription(this, &control->ReplayTimeUpdated);
}

// Makes the hidden samples visible again and announces them as appended: with 60 of 100 samples
// shown so far, that is 60 to 99. Without an active replay it does nothing.
void ZDataSet::EndReplay()
{
    ZData::IDataReplayControl* control = nullptr;
    uint32_t first = NoIndex;
    uint32_t last = NoIndex;
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        if (!m_replay.IsActive())
            return;
        control = m_replay.End(m_segments, first, last);
        m_growing = false;
    }
    // Null when the control is already gone; there is then no subscription left to remove.
    if (control)
        control->ReplayTimeUpdated.RemoveHandler(MakeDelegate(this, &ZDataSet::OnReplayTimeUpdated));
    if (first != NoIndex)
        m_announcer.Announce(first, last, DataChangeType::Appended, false, false, true);
}

void ZDataSet::OnReplayTimeUpdated(ZData::IDataReplayControl&, ZData::ZDataReplayTimeUpdatedEventArgs& args)
{
    uint32_t first = NoIndex;
    uint32_t last = NoIndex;
    DataChangeType kind = DataChangeType::Undefined;
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        // Moves the visible limit to the new time and tells which samples came or went. Undefined
        // means the step changed nothing readers can see, so nothing is announced.
        kind = m_replay.MoveTo(args.GetTime(), m_segments, first, last);
    }
    if (kind != DataChangeType::Undefined)
        m_announcer.Announce(first, last, kind, false, false, true);
}

// ---- persistence -------------------------------------------------------------------------

void ZDataSet::SaveAttributes(QDomElement& element)
{
    ZDataSetPersistence::SaveAttributes(GetSavedAttributes(), m_label.PeekSymbol(), element);
}

void ZDataSet::LoadAttributes(const QDomElement& element)
{
    // Starts from the present values, so a field the loader leaves alone keeps what it had. Name
    // and symbol are written straight to the label, without NameChanged or SymbolChanged being
    // raised here.
    ZDataSetPersistence::Attributes attributes = GetSavedAttributes();
    ZDataSetPersistence::LoadAttributes(element, attributes, m_label.SymbolSlot());
    m_label.SetOwnName(attributes.name);
    m_independentVariableType = attributes.independentVariableType;
    m_dataSetId = attributes.dataSetId;
    m_dataGroupNumber = attributes.dataGroupNumber;
    m_dataGroup = attributes.dataGroup;
    m_readOnly = attributes.readOnly;
    m_zeroOffsetValue = attributes.zeroOffsetValue;
    m_editor.SetDataHasBeenDeleted(attributes.dataHasBeenDeleted);
    if (m_dataGroup != ZData::NoGroupCode)
        m_runParameters.Follow();
}

// Has to match LoadAttributes field by field: one missing here would be written back there with
// the default of the structure instead of the present value.
ZDataSetPersistence::Attributes ZDataSet::GetSavedAttributes() const
{
    ZDataSetPersistence::Attributes attributes;
    attributes.name = m_label.GetOwnName();
    attributes.independentVariableType = m_independentVariableType;
    attributes.dataSetId = m_dataSetId;
    attributes.dataGroupNumber = m_dataGroupNumber;
    attributes.dataGroup = m_dataGroup;
    attributes.readOnly = m_readOnly;
    attributes.zeroOffsetValue = m_zeroOffsetValue;
    attributes.dataHasBeenDeleted = m_editor.HasDataBeenDeleted();
    return attributes;
}

// Writes the group number and the symbol only; LoadShort reads the same two back and leaves
// everything else as it is.
void ZDataSet::SaveShort(QDomElement& element)
{
    ZDataSetPersistence::SaveShort(m_dataGroupNumber, m_label.PeekSymbol(), element);
}

void ZDataSet::LoadShort(const QDomElement& element)
{
    ZDataSetPersistence::LoadShort(element, m_dataGroupNumber, m_label.SymbolSlot());
}

void ZDataSet::Save(QDomElement& element)
{
    ZDataSetPersistence::Save(GetSavedAttributes(), m_label.PeekSymbol(), m_segments, element);
}

void ZDataSet::Load(const QDomElement& element)
{
    LoadAttributes(element);
    ZDataSetLock::WriteGuard locker(m_lock);
    ZDataSegmentList::Segments former = m_segments.TakeAll();
    // The first former segment is handed to the loader for reuse. The others are destroyed when
    // this method returns, still under the write lock, because locker was declared first and so
    // goes last.
    std::unique_ptr<ZDataSegment> spare = former.empty() ? nullptr : std::move(former.front());
    m_segments.Assign(ZDataSetPersistence::LoadSegments(element, std::move(spare)));
    m_buffers.Reset();
    // Statistics are replaced only when the element holds some; otherwise the present ones stay.
    if (std::unique_ptr<ZDataStats> statistics = ZDataSetPersistence::LoadStatistics(element))
        m_statistics = std::move(statistics);
}

void ZDataSet::SaveTransactions(QDomNode& node)
{
    m_editor.GetTransactions().Save(node);
}

void ZDataSet::LoadTransactions(const QDomNode& node)
{
    ZDataSetLock::WriteGuard locker(m_lock);
    m_editor.GetTransactions().Load(node);
}

// ---- raw sample transport ---------------------------------------------------------------

// ---- buffered collection ------------------------------------------------------------------------

void ZDataSet::BeginDataCollection()
{
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        // True when the buffers changed the segments. The newest time belongs to the former
        // samples, so it is forgotten before the new buffer fills.
        if (m_buffers.Begin(m_segments, GetOwner())) {
            m_stream.ForgetNewestTime();
            UpdateVisibleCountLocked();
        }
    }
    // Raised outside the lock and whether or not the buffers changed, so each begin is seen by
    // listeners; EndDataCollection does the same with CollectionEnded.
    CollectionStarted.Raise(*this);
}

void ZDataSet::EndDataCollection()
{
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        if (m_buffers.End(m_segments))
            UpdateVisibleCountLocked();
    }
    CollectionEnded.Raise(*this);
}

// Unlike the begin and end of a collection, a commit raises no event here; only the visible count
// is renewed if the segments changed.
void ZDataSet::CommitCompletedBuffer()
{
    ZDataSetLock::WriteGuard locker(m_lock);
    if (m_buffers.Commit(m_segments))
        UpdateVisibleCountLocked();
}
