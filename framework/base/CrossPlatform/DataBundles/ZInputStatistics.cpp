/*
 * Runs the statistics of one input and keeps them current as the column, its partner and the
 * bundle change. Start sets the column and partner, SetBundle the bundle whose events are
 * followed. Most events lead to Recalculate, which first rebuilds the pass rules and then starts a
 * calculation; the calculation fetches those rules through DescribePass. The rules are shared
 * between threads and are guarded by m_passMutex. Finished results come back through
 * OnStatsCalculated, which marks them and hands them to the input's owner.
 */
#include "DataBundles/ZInputStatistics.h"

#include "DataBundles/IInputOwner.h"
#include "DataBundles/ZDataBundle.h"
#include "DataBundles/ZDataBundleDeletedEventArgs.h"
#include "DataBundles/ZDataInput.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/ZDataChangedEventArgs.h"

namespace {


int SourceType(const ZData::IDataSource* source)
{
    return source ? source->GetDataSourceType() : 0;
}

bool IsTimeOrIndex(int type)
{
    return type == ZData::ToCode(ZData::DataSourceType::Time) || type == ZData::ToCode(ZData::DataSourceType::Index);
}

} // namespace

ZInputStatistics::ZInputStatistics(ZDataInput& input) : m_input(input)
{
    // The statistics object asks its context for the pass rules and the read lock, so it is set
    // before any source can start work.
    m_stats.SetContext(this);
    m_stats.StatsCalculated.AddHandler(MakeDelegate(this, &ZInputStatistics::OnStatsCalculated));
}

ZInputStatistics::~ZInputStatistics()
{
    // Bundle events go first so that none can start a new calculation during the teardown. The
    // result handler goes next, so no result is delivered to an object that is being destroyed.
    Unsubscribe();
    m_stats.StatsCalculated.RemoveHandler(MakeDelegate(this, &ZInputStatistics::OnStatsCalculated));
    m_stats.SetSource(nullptr, -1, nullptr);
    m_stats.DeleteCalculation();
}

void ZInputStatistics::Start(ZDataInput* partner)
{
    // The pass rules must be fresh before the statistics object hears the
    // same change: these handlers go first.
    m_input.DataChanged.RemoveHandler(MakeDelegate(this, &ZInputStatistics::OnInputChanged));
    m_input.DataCollectionStarted.RemoveHandler(MakeDelegate(this, &ZInputStatistics::OnInputCollection));
    m_input.DataCollectionEnded.RemoveHandler(MakeDelegate(this, &ZInputStatistics::OnInputCollection));
    // Detaching the statistics object lets it attach again after the handlers below. Removing
    // those handlers first also keeps them from being added twice when Start is called again.
    m_stats.SetSource(nullptr, -1, nullptr);
    m_input.DataChanged.AddHandler(MakeDelegate(this, &ZInputStatistics::OnInputChanged));
    m_input.DataCollectionStarted.AddHandler(MakeDelegate(this, &ZInputStatistics::OnInputCollection));
    m_input.DataCollectionEnded.AddHandler(MakeDelegate(this, &ZInputStatistics::OnInputCollection));
    m_partner = partner;
    // Needs the new partner, and must come before SetSource so that the rules are ready when the
    // source is set.
    RefreshPass();
    m_stats.SetSource(&m_input, m_input.GetInputIndex(), partner);
}

// Moves the subscriptions from the old bundle to the new one; null just drops the old one. The
// rules are rebuilt either way, but no calculation is started here.
void ZInputStatistics::SetBundle(ZDataBundle* bundle)
{
    Unsubscribe();
    m_bundle = bundle;
    if (m_bundle) {
        ZData::IDataBundle& events = m_bundle->GetPublicInterface();
        // Remembers the interface the handlers were added to, so that Unsubscribe does not depend
        // on m_bundle.
        m_subscribed = &events;
        events.BundleDeleted.AddHandler(MakeDelegate(this, &ZInputStatistics::OnBundleDeleted));
        events.InputSourceUnitChanged.AddHandler(MakeDelegate(this, &ZInputStatistics::OnUnitChanged));
        events.InputUnitChanged.AddHandler(MakeDelegate(this, &ZInputStatistics::OnUnitChanged));
        events.InputAdapterChanged.AddHandler(MakeDelegate(this, &ZInputStatistics::OnAdapterChanged));
        events.SelectionAdded.AddHandler(MakeDelegate(this, &ZInputStatistics::OnSelectionEdited));
        events.SelectionUpdated.AddHandler(MakeDelegate(this, &ZInputStatistics::OnSelectionUpdated));
        events.SelectionChanged.AddHandler(MakeDelegate(this, &ZInputStatistics::OnSelectionEdited));
        events.SelectionDeactivated.AddHandler(MakeDelegate(this, &ZInputStatistics::OnSelectionGone));
        events.SelectionRemoved.AddHandler(MakeDelegate(this, &ZInputStatistics::OnSelectionGone));
        events.BundleDataChanged.AddHandler(MakeDelegate(this, &ZInputStatistics::OnBundleDataChanged));
    }
    RefreshPass();
}

void ZInputStatistics::Unsubscribe()
{
    ZData::IDataBundle* events = m_subscribed;
    // Cleared up front, so a second call does nothing. The removals below must match the handlers
    // added in SetBundle one for one.
    m_subscribed = nullptr;
    if (!events)
        return;
    events->BundleDeleted.RemoveHandler(MakeDelegate(this, &ZInputStatistics::OnBundleDeleted));
    events->InputSourceUnitChanged.RemoveHandler(MakeDelegate(this, &ZInputStatistics::OnUnitChanged));
    events->InputUnitChanged.RemoveHandler(MakeDelegate(this, &ZInputStatistics::OnUnitChanged));
    events->InputAdapterChanged.RemoveHandler(MakeDelegate(this, &ZInputStatistics::OnAdapterChanged));
    events->SelectionAdded.RemoveHandler(MakeDelegate(this, &ZInputStatistics::OnSelectionEdited));
    events->SelectionUpdated.RemoveHandler(MakeDelegate(this, &ZInputStatistics::OnSelectionUpdated));
    events->SelectionChanged.RemoveHandler(MakeDelegate(this, &ZInputStatistics::OnSelectionEdited));
    events->SelectionDeactivated.RemoveHandler(MakeDelegate(this, &ZInputStatistics::OnSelectionGone));
    events->SelectionRemoved.RemoveHandler(MakeDelegate(this, &ZInputStatistics::OnSelectionGone));
    events->BundleDataChanged.RemoveHandler(MakeDelegate(this, &ZInputStatistics::OnBundleDataChanged));
}

void ZInputStatistics::Recalculate(const QString& name)
{
    // The order matters: a calculation started first could run by the old rules.
    RefreshPass();
    m_stats.Calculate(1, name);
}

// The rules are gathered in a local without holding the mutex and copied in at the end, so a
// reader gets either the whole old set or the whole new one.
void ZInputStatistics::RefreshPass()
{
    Pass pass;
    ZData::IDataInfo* info = m_input.GetDataInfo();
    pass.live = info && (info->IsLive() || info->IsGrowing());
    const int index = m_input.GetInputIndex();
    bool selection = m_bundle && m_bundle->HasActiveInputSelection(index);
    const int type = SourceType(m_input.GetDataSource());
    // Without a partner that has data, only the input's own selection counts.
    if (!m_partner || !m_partner->GetDataInfo()) {
        pass.role = NoPartner;
    } else if (type == ZData::ToCode(ZData::DataSourceType::Time) || type == ZData::ToCode(ZData::DataSourceType::Index)) {
        // A time or index column: the partner's exclusions count, and the
        // area is summed only over a selection of the partner.
        const bool partnerSelection = m_bundle && m_bundle->HasActiveInputSelection(1);
        pass.role = TimeOrIndex;
        // For a time column just the partner's selection counts; for an index column either one
        // does. With a selection on the index column alone, selection is true and area stays
        // false.
        selection = type == ZData::ToCode(ZData::DataSourceType::Time) ? partnerSelection : (selection || partnerSelection);
        pass.area = partnerSelection;
    } else {
        pass.role = Abscissa;
        pass.area = true;
        // Input 0 is paired with input 1, and any other input, such as 2, with input 0.
        const int other = index == 0 ? 1 : 0;
        // A selection on the other column counts too, unless that column is a time or index
        // column.
        if (m_bundle && !IsTimeOrIndex(SourceType(m_bundle->GetInputDataSource(other))))
            selection = selection || m_bundle->HasActiveInputSelection(other);
    }
    pass.selection = selection;
    QMutexLocker lock(&m_passMutex);
    m_pass = pass;
}

IStatsPassContext::Pass ZInputStatistics::DescribePass() const
{
    // Returns a copy made under the mutex, so the caller can go on using it while RefreshPass
    // stores a new set.
    QMutexLocker lock(&m_passMutex);
    return m_pass;
}

int ZInputStatistics::GetSelectionCount() const
{
    return m_bundle ? m_bundle->GetInputSelectionCount(m_input.GetInputIndex()) : 0;
}

QReadWriteLock* ZInputStatistics::GetReadLock() const
{
    // The partner is a column of the same bundle: one lock covers both.
    return m_input.ChainLock();
}

// Queued changes of the owner count as live, since the column is still about to change even when
// its data set is not. Without a data set the id is null.
void ZInputStatistics::MarkResult(ZDataStatsResult& result) const
{
    ZData::IDataInfo* info = m_input.GetDataSet();
    const IInputOwner* owner = m_input.GetOwner();
    result.live1 = (info && info->IsLive()) || (owner && !owner->IsChangeQueueEmpty());
    result.live2 = info && info->IsGrowing();
    result.dataSetId = info ? info->GetDataSetID() : QUuid();
    result.inputIndex = m_input.GetInputIndex();
}

void ZInputStatistics::GetResult(ZDataStatsResult& result) const
{
    m_stats.GetResult(result);
    // The marks are set after the stored result is fetched, so they describe the input as it is
    // now.
    MarkResult(result);
}

void ZInputStatistics::OnStatsCalculated(ZData::IDataRead&, ZData::ZDataStatsEventArgs& args)
{
    ZDataStatsResult& result = args.GetResult();
    MarkResult(result);
    m_stats.GetResult(result);
    // A column that is live or growing can still get samples, so its result is not allowed to
    // stand as complete.
    if (result.live1 || result.live2)
        result.complete = false;
    // A complete result lets the worker rest, unless a newer pass is under
    // way: the result is of the column as it was, and the pass must finish.
    else if (result.complete && !result.hasSelections && !m_stats.IsCalculationPending())
        m_stats.CancelCalculation();
    if (IInputOwner* owner = m_input.GetOwner())
        owner->OnStatisticsCalculated(m_input, args);
}

void ZInputStatistics::OnInputChanged(ZData::IDataRead&, ZData::ZDataChangedEventArgs&)
{
    // Only the live mark: this may come on the thread that changed the column.
    ZData::IDataInfo* info = m_input.GetDataInfo();
    const bool live = info && (info->IsLive() || info->IsGrowing());
    // Changes one field under the mutex and leaves the role, selection and area of the last
    // RefreshPass in place.
    QMutexLocker lock(&m_passMutex);
    m_pass.live = live;
}

void ZInputStatistics::OnInputCollection(ZData::IDataRead& sender)
{
    // The empty change is only a filler, as OnInputChanged does not read its arguments. The start
    // and end of a collection need just the live mark looked at again.
    ZData::ZDataChangedEventArgs none(0, 0, ZData::DataChangeType::Appended);
    OnInputChanged(sender, none);
}

void ZInputStatistics::OnBundleDeleted(ZData::IDataBundle&, ZData::ZDataBundleDeletedEventArgs&)
{
    // The calculation is deleted before the bundle is let go. The partner is a column of the same
    // bundle, so its pointer is dropped along with it.
    m_stats.DeleteCalculation();
    Unsubscribe();
    m_bundle = nullptr;
    m_partner = nullptr;
    m_stats.SetSource(nullptr, -1, nullptr);
}

void ZInputStatistics::OnUnitChanged(ZData::IDataBundle&, ZData::ZInputUnitChangedEventArgs&)
{
    Recalculate();
}

void ZInputStatistics::OnAdapterChanged(ZData::IDataBundle&, ZData::ZInputAdapterChangedEventArgs&)
{
    Recalculate();
}

void ZInputStatistics::OnSelectionEdited(ZData::IDataBundle&, ZData::ZSelectionEventArgs&)
{
    // Without selections in the bundle an edit of one cannot alter the result, so the work is
    // saved.
    if (m_bundle && m_bundle->HasSelections())
        Recalculate();
}

void ZInputStatistics::OnSelectionUpdated(ZData::IDataBundle&, ZData::ZSelectionUpdatedEventArgs&)
{
    if (m_bundle && m_bundle->HasSelections())
        Recalculate();
}

void ZInputStatistics::OnSelectionGone(ZData::IDataBundle&, ZData::ZSelectionEventArgs&)
{
    // No test for remaining selections here: the one that went may have been the last, and the
    // result still reflects it.
    Recalculate();
}

void ZInputStatistics::OnBundleDataChanged(ZData::IDataBundle&, ZData::ZBundleDataChangedEventArgs& args)
{
    // With selections in the bundle the kind of change is not examined; each one leads to a full
    // recalculation.
    if (m_bundle && m_bundle->HasSelections()) {
        Recalculate();
        return;
    }
    const int kind = args.GetChangeKind();
    const int inputKind = args.GetInputChangeKind();
    const auto restarts = [](int k) { return k == 2 || k == 3 || k == 4; };
    // Kinds 2, 3 and 4 restart whether they are reported for the bundle or for the input, kind 6
    // only for the bundle. After this only kind 1 is looked at further.
    if (restarts(kind) || restarts(inputKind) || kind == 6) {
        Recalculate();
        return;
    }
    if (kind != 1)
        return;
    const int reason = args.GetReason();
    // A change that reaches back to row 0 touches the start of the column, so the statistics are
    // computed anew.
    if (reason == 5 || args.GetFirstRow() == 0) {
        Recalculate();
        return;
    }
    const ZDataStatsList& list = m_stats.GetStatistics();
    const double counted = ZDataStatsResult::Entry(list, ZDataStatsResult::Count).ToDouble();
    // With 100 samples counted, a last row of 100 or more lies beyond them and leads to
    // Calculate(3). A last row of 99 lies within them and leads to a recalculation, except for
    // reasons 0 and 1, which are ignored. An empty list takes the second path as well.
    if (!list.isEmpty() && double(args.GetLastRow()) >= counted)
        m_stats.Calculate(3);
    else if (reason != 0 && reason != 1)
        Recalculate();
}
