/*
 * Keeps the statistics of one column current by listening to its change events and driving a
 * background worker. A change leads through OnDataChanged to Calculate, which creates the worker
 * if needed and starts it; results come back through OnCalculationComplete to Announce, which
 * stores them and raises StatsCalculated. Min and Max can also be computed directly on the calling
 * thread by UpdateRange. The flags set in Calculate and CancelCalculation decide whether GetResult
 * shows the current list or the last complete one.
 */
#include "Analysis/ZDataStats.h"

#include "Analysis/IStatsPassContext.h"
#include "Analysis/ZDataStatsCalculation.h"
#include "Analysis/ZStatsAttributes.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/IDataRead.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"

#include <cmath>
#include <limits>

namespace ZAnalysis {

ZDataStats::ZDataStats() : m_statistics(ZDataStatsResult::FreshList()), m_lastComplete(m_statistics) {}

// Unsubscribing first keeps a late change event from starting a calculation during teardown. The
// column must still exist at this point, because its events are accessed.
ZDataStats::~ZDataStats()
{
    Unsubscribe();
    DeleteCalculation();
}

void ZDataStats::Unsubscribe()
{
    if (!m_input)
        return;
    m_input->DataChanged.RemoveHandler(MakeDelegate(this, &ZDataStats::OnDataChanged));
    m_input->DataCollectionEnded.RemoveHandler(MakeDelegate(this, &ZDataStats::OnDataCollectionEnded));
}

// Leaves the old column's events before joining the new one's, so setting the same column twice
// does not register the handlers twice. No calculation is started here.
void ZDataStats::SetSource(ZData::IDataRead* input, int inputIndex, ZData::IDataRead* partner)
{
    Unsubscribe();
    m_input = input;
    m_inputIndex = inputIndex;
    m_partner = partner;
    if (m_input) {
        m_input->DataChanged.AddHandler(MakeDelegate(this, &ZDataStats::OnDataChanged));
        m_input->DataCollectionEnded.AddHandler(MakeDelegate(this, &ZDataStats::OnDataCollectionEnded));
    }
    if (m_worker)
        m_worker->SetLinks(m_input, m_partner, m_context);
}

void ZDataStats::SetContext(IStatsPassContext* context)
{
    m_context = context;
    if (m_worker)
        m_worker->SetLinks(m_input, m_partner, m_context);
}

void ZDataStats::SetPollFunction(std::function<void(int)> poll)
{
    m_poll = std::move(poll);
    if (m_worker)
        m_worker->SetPollFunction(m_poll);
}

// Creates the worker on first need and hands it the settings made before it existed. The name
// counts only when a worker is created; later calls with another name keep the existing worker and
// m_name.
void ZDataStats::EnsureCalculation(const QString& name)
{
    // The worker hands its results to this thread's message queue; without
    // one they would be announced on the worker, beside the owner's thread.
    // Such a thread gets no worker.
    if (!m_worker && !m_disabled && GetCurrentThreadMessageQueue() != nullptr) {
        m_name = name;
        m_worker = std::make_unique<ZDataStatsCalculation>(name);
        m_worker->SetCompletionCallback(std::make_unique<ZThreadCompletionCallback<ZDataStatsCompleteArgs>>(
            this, &ZDataStats::OnCalculationComplete));
        m_worker->SetResultList(m_statistics);
        m_worker->SetIncludePreview(m_includePreview);
        if (m_poll)
            m_worker->SetPollFunction(m_poll);
    }
    m_countCheck = false;
}

void ZDataStats::Calculate(int mode, const QString& name)
{
    if (mode == 0 || mode == 1) {
        // An empty column with no data info has nothing to compute, so no worker is made for it.
        if (m_input && m_input->GetDataInfo() == nullptr && m_input->GetDataCount() == 0)
            return;
        EnsureCalculation(name);
        if (!m_worker)
            return;
        m_worker->SetLinks(m_input, m_partner, m_context);
        ZData::IDataInfo* info = m_input ? m_input->GetDataInfo() : nullptr;
        // Remembered for OnDataChanged: data of group 2 get an incremental pass on every append,
        // other data just on the first append after a full calculation.
        m_userData = info && info->GetDataGroup() == 2;
        // The cancel flag must be cleared before Start, which ignores requests while it is set.
        m_worker->SetCancel(false);
        m_worker->Start(mode);
        ZDataStatsResult::ResetList(m_statistics);
        m_started = true;
        m_recalculating = true;
        m_incrementalPending = false;
    } else if (mode == 3) {
        m_incrementalPending = true;
        // An incremental request never creates a worker; without an earlier full calculation there
        // is none to wake.
        if (m_worker) {
            m_worker->SetCancel(false);
            m_worker->Start(3);
        }
    }
}

// Can block briefly, since SetCancel waits for a running pass to notice. Setting m_countCheck lets
// Announce end the recalculating state later, once a result covers the column's current count.
void ZDataStats::CancelCalculation()
{
    m_countCheck = true;
    if (m_input && m_worker && !m_worker->IsStopping()) {
        m_worker->SetCancel(true);
        m_recalculating = false;
    }
}

bool ZDataStats::IsCalculationPending() const
{
    return m_worker && m_worker->IsPassPending();
}

void ZDataStats::DeleteCalculation()
{
    if (!m_worker)
        return;
    // Taking the callback away first means no further result is posted while the worker is being
    // joined.
    m_worker->SetCompletionCallback(nullptr);
    m_worker.reset();
}

void ZDataStats::SetDisabled(bool disabled)
{
    m_disabled = disabled;
    if (disabled)
        DeleteCalculation();
}

void ZDataStats::SetIncludePreviewValues(bool include)
{
    m_includePreview = include;
    if (m_worker)
        m_worker->SetIncludePreview(include);
}

// While a full calculation runs on live data, the current list lacks a valid ExaminedCount until a
// pass completes. The last complete list is returned meanwhile, marked as finished, so readers do
// not see the values vanish at each restart.
void ZDataStats::GetResult(ZDataStatsResult& result) const
{
    ZData::IDataInfo* info = m_input ? m_input->GetDataInfo() : nullptr;
    const bool live = info && (info->IsLive() || info->IsGrowing());
    if (m_recalculating && live && !m_statistics.isEmpty() &&
        !ZDataStatsResult::IsEntryValid(m_statistics, ZDataStatsResult::ExaminedCount)) {
        result.statistics = m_lastComplete;
        result.complete = true;
        result.progress = 100;
        return;
    }
    result.statistics = m_statistics;
    result.complete = m_complete;
    result.progress = m_progress;
}

// Reads the whole column in blocks on the calling thread and skips non-finite values. NaN, 3 and
// -2 give Min -2 and Max 3.
void ZDataStats::UpdateRange()
{
    double low = std::numeric_limits<double>::max();
    double high = -std::numeric_limits<double>::max();
    bool any = false;
    if (m_input) {
        const uint32_t count = m_input->GetDataCount();
        for (uint32_t first = 0; first < count;) {
            uint32_t got = std::min<uint32_t>(count - first, ZDataStatsCalculation::BlockSize);
            QVector<ZDataValue> values;
            // The read may deliver fewer values than asked, and the loop advances by what it got;
            // a block of 0 would repeat forever, so it ends the scan, as an error does.
            if (m_input->GetDataAtIndices(first, got, values) != ZData::DataError::NoError || got == 0)
                break;
            for (const ZDataValue& v : values) {
                const double x = v.ToDouble();
                if (!std::isfinite(x))
                    continue;
                low = std::min(low, x);
                high = std::max(high, x);
                any = true;
            }
            first += got;
        }
    }
    if (m_statistics.size() != ZDataStatsResult::PositionCount)
        m_statistics = ZDataStatsResult::FreshList();
    ZPhysicalQuantity minimum(low, ZData::UnitType(0));
    // Without a finite value, low and high still hold their starting extremes, so both entries are
    // marked invalid.
    minimum.SetValid(any);
    ZPhysicalQuantity maximum(high, ZData::UnitType(0));
    maximum.SetValid(any);
    m_statistics[ZDataStatsResult::Min] = minimum;
    m_statistics[ZDataStatsResult::Max] = maximum;
}

void ZDataStats::GetRange(ZDataStatsList& list)
{
    UpdateRange();
    list = m_statistics;
}

void ZDataStats::Save(QDomElement& element)
{
    ZStatsAttributes::Save(m_statistics, element);
}

// Loaded values count as a finished result; no worker is involved.
void ZDataStats::Load(const QDomElement& element)
{
    ZStatsAttributes::Load(element, m_statistics);
    m_complete = true;
    m_progress = 100;
}

void ZDataStats::OnCalculationComplete(ZDataStatsCompleteArgs args)
{
    Announce(args.statistics, args.complete, args.progress);
}

// Stores the result before raising the event, so a handler that reads this object finds the new
// list.
void ZDataStats::Announce(const ZDataStatsList& list, bool complete, int progress)
{
    m_statistics = list;
    m_complete = complete;
    m_progress = progress;
    if (complete && ZDataStatsResult::IsEntryValid(list, ZDataStatsResult::ExaminedCount))
        m_lastComplete = list;
    // The event's sender is the column, so without one the result is kept but not announced.
    if (!m_input)
        return;
    ZDataStatsResult result;
    result.complete = complete;
    result.progress = progress;
    result.statistics = list;
    result.inputIndex = m_inputIndex < 0 ? 0 : m_inputIndex;
    if (ZData::IDataInfo* info = m_input->GetDataInfo()) {
        result.live1 = info->IsLive();
        result.live2 = info->IsGrowing();
        result.dataSetId = info->GetDataSetID();
    }
    const int selections = m_context ? m_context->GetSelectionCount() : 0;
    result.hasSelections = selections != 0;
    // A list without a valid range is normally not announced. An existing selection overrides
    // this, as an empty selection is worth reporting, and so does m_forceAnnounce, which works
    // once.
    bool raise = selections != 0 || (ZDataStatsResult::IsEntryValid(list, ZDataStatsResult::Min) &&
                                     ZDataStatsResult::IsEntryValid(list, ZDataStatsResult::Max));
    if (m_forceAnnounce) {
        m_forceAnnounce = false;
        raise = true;
    }
    if (raise) {
        ZData::ZDataStatsEventArgs args(result);
        StatsCalculated.Raise(*m_input, args);
    }
    if (m_countCheck && ZDataStatsResult::IsEntryValid(list, ZDataStatsResult::Count) &&
        list[ZDataStatsResult::Count].ToDouble() == double(m_input->GetDataCount()))
        m_recalculating = false;
}

void ZDataStats::OnDataChanged(ZData::IDataRead&, ZData::ZDataChangedEventArgs& args)
{
    switch (args.GetChangeType()) {
    case ZData::DataChangeType::Appended:
        // After the first append m_started is false, so further appends to data outside group 2
        // start nothing here; the worker's own polling picks up growth of a live column.
        if (m_started || m_userData) {
            Calculate(3);
            m_started = false;
        }
        return;
    case ZData::DataChangeType::Deleted:
        if (!m_input)
            return;
        if (m_input->GetDataCount() == 0) {
            // Must be set before Announce, so that listeners hear of the emptied column even
            // though the list may have no valid range.
            m_forceAnnounce = true;
            ZDataStatsList reset = ZDataStatsResult::FreshList();
            Announce(reset, true, 100);
        }
        Calculate(1, m_name);
        return;
    case ZData::DataChangeType::Attribute_Preview:
        return;
    default:
        Calculate(1, m_name);
        return;
    }
}

// Recomputes Min and Max over the whole column on this thread and announces them with the other
// entries as they stand.
void ZDataStats::OnDataCollectionEnded(ZData::IDataRead&)
{
    UpdateRange();
    Announce(m_statistics, true, 100);
}

} // namespace ZAnalysis
