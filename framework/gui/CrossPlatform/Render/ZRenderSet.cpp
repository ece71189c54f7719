/*
 * Holds what is drawn against one dependent axis of a plot area: the measurement tokens, the
 * renderers that draw their runs, and the data bundles that feed them. Adding a token picks the
 * runs to show, builds a bundle with the run at input 1 and the independent data at input 0, and
 * creates a renderer on it. User requests go through undo commands, which change the set by its
 * plain methods and can take renderers out and give them back. Saving, data-source events and
 * scaling are forwarded to three helpers made with the set.
 */
#include "Render/ZRenderSet.h"

#include "Render/ZRenderSetPersistence.h"
#include "Render/ZRenderSetReactions.h"
#include "Render/ZRenderSetScaling.h"

#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataAdapters/ZQuickCalcAdapter.h"
#include "DataBundles/IDataBundle2D.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/Contracts/ISnapshotSource.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Plot/ZDataSelectorGraphicsItem.h"
#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoStack.h"
#include "Render/IPlotAreaOwner.h"
#include "Render/IRenderSetBundle.h"
#include "Render/IRenderSetOwner.h"
#include "Render/IRendererDataBundle.h"
#include "Render/ZHeldRendererBundles.h"
#include "Render/ZPlotArea.h"
#include "Render/ZRedoUndoBasicPropertyChange.h"
#include "Render/ZRedoUndoDataPropertiesStatisticsChange.h"
#include "Render/ZRedoUndoRenderSetAdapterChange.h"
#include "Render/ZRedoUndoRenderSetAddData.h"
#include "Render/ZRedoUndoRenderSetAddRemoveCurveFit.h"
#include "Render/ZRedoUndoRenderSetCurveFitVisibility.h"
#include "Render/ZRedoUndoRenderSetDependentMeasurementChange.h"
#include "Render/ZRedoUndoRenderSetIndependentMeasurementChange.h"
#include "Render/ZRedoUndoRenderSetRemoveData.h"
#include "Render/ZRedoUndoRenderSetUnitOfMeasureChange.h"
#include "Render/ZRenderSetAggregator.h"
#include "Render/ZRenderSetBundle.h"
#include "Render/ZTwoDimensionDataRender.h"
#include "Render/ZTwoDimensionDataRenderAggregator.h"

#include <QDomDocument>
#include <QUndoCommand>
#include <algorithm>

namespace {

// Source of the instance ids. The constructor takes the next number, so the ids start at 1 unless
// the counter was raised before, and the id of a destroyed set is not given out again. It is a
// plain int without a lock, so sets have to be built on one thread.
int s_renderSetCounter = 0;

// Data-group codes of the runs a render set shows.
constexpr int kShownGroups[] = {1, 2, 3, 7, 10, 11, 12};
constexpr int kFftSnapshotGroup = 8;
constexpr int kSnapshotSourceType = 1010;
constexpr int kFftSnapshotKind = 2;
// Listing every data set of a measurement.
constexpr int kListAllDataSets = 13;
// Repository comparison levels.
constexpr int kMeasurementLevel = ZData::IRepository::CompareSource;
// Asks the repository to compare source and data set together; the fallback in TokensMatch checks
// the same two parts by hand.
constexpr int kDataSetLevel = ZData::IRepository::CompareSource | ZData::IRepository::CompareDataSet;

// A token with no EUID fails this test as well, so code that branches on the negation handles it
// like a token that names a run.
bool IsMeasurementOnly(const ZDataToken& token)
{
    return !token.GetEUID().isNull() && token.GetDataSetID().isNull();
}

// Copies every property of one property set into another (both kinds keep
// all their values in the saved element).
void CopyProperties(const ZDataRenderBasicProperties& from, ZDataRenderBasicProperties& to)
{
    // The values travel through a throwaway XML element, so exactly what Save writes and Load
    // reads is copied. A new property that is missing from either of them would silently keep its
    // default on new renderers.
    QDomDocument document;
    QDomElement holder = document.createElement(QStringLiteral("Holder"));
    document.appendChild(holder);
    from.Save(holder);
    to.Load(holder);
}

} // namespace

int ZRenderSet::GetInstanceCounter()
{
    return s_renderSetCounter;
}

// Makes sure later sets get ids above the given one, and does not lower the counter. With the
// counter at 5, an id of 9 below the cap makes the next set 10, while an id of 3 leaves the next
// set at 6. The cap limits how far one id can push the counter towards the end of the int range.
void ZRenderSet::RaiseInstanceCounter(int id)
{
    s_renderSetCounter = std::max(s_renderSetCounter, std::min(id, kMaxRaisedInstanceCounter));
}

ZRenderSet::ZRenderSet(ZPlotArea* plotArea, ZRenderSetAggregator* aggregator)
    : m_plotArea(plotArea), m_aggregator(aggregator), m_instanceId(++s_renderSetCounter),
      m_persistence(std::make_unique<ZRenderSetPersistence>(*this)),
      m_reactions(std::make_unique<ZRenderSetReactions>(*this)),
      m_scaling(std::make_unique<ZRenderSetScaling>(*this))
{
    // With a null aggregator m_renderAggregator stays null too, which is why
    // RequestDataRangesOnNewData tests it and why a renderer can be built with a null one.
    if (aggregator)
        m_renderAggregator = std::make_unique<ZTwoDimensionDataRenderAggregator>(aggregator, this);
}

ZRenderSet::~ZRenderSet()
{
    // The loop ends only because StopWatchingDataSource takes the source out of m_watched. This
    // comes first, so that no measurement calls into the set while the rest is being torn down.
    while (!m_watched.isEmpty())
        StopWatchingDataSource(m_watched.first());
    // Renderers go before the bundles and the render aggregator, because they were built with
    // pointers to both. DeleteRenderer releases the bundle of each renderer, so what clear() still
    // finds feeds no renderer of this set's lists.
    DeleteAllRenderers();
    m_bundles.clear();
    m_renderAggregator.reset();
    // The axis belongs to the plot area; a set only stops owning it.
    if (m_dependentAxis && m_dependentAxis->GetOwner() == this)
        m_dependentAxis->SetOwner(nullptr);
}

// ---- plot area, aggregators, axes ------------------------------------------

IRenderSetOwner* ZRenderSet::GetOwner() const
{
    return m_plotArea;
}

// Attaches the set to a plot area or moves it from one to another. Null only drops the pointer:
// nobody is told, and tokens, renderers and aggregator stay as they are, so a later call with an
// area treats the set as newly attached. Passing the current area again refreshes the aggregator
// and does nothing else.
void ZRenderSet::SetPlotArea(ZPlotArea* plotArea)
{
    if (!plotArea) {
        m_plotArea = nullptr;
        return;
    }
    SetRenderSetAggregator(plotArea->GetRenderSetAggregator());
    ZPlotArea* previous = m_plotArea;
    const bool moved = previous && previous != plotArea;
    if (moved) {
        for (const ZDataToken& token : m_dataTokens)
            previous->OnRenderSetTokenRemoved(this, token);
    }
    // The pointer changes between the two rounds of notices. While the old area hears of the
    // removals the set still answers with the old axis and independent token, and while the new
    // area hears of the additions it answers with the new ones.
    m_plotArea = plotArea;
    if (previous == plotArea)
        return;
    for (const ZDataToken& token : m_dataTokens)
        plotArea->OnRenderSetTokenAdded(this, token);
    for (int i = 0; i < m_active.size(); ++i) {
        ZTwoDimensionDataRender* renderer = m_active.at(i);
        renderer->setParentItem(plotArea->GetDataArea());
        // Only a set that had no area gets the independent input of its curves filled in here.
        // After a move from another area the bundles keep the independent token they already have.
        if (!moved) {
            if (auto* bundle = BundleOf(renderer))
                bundle->SetInputToken(0, plotArea->GetIndependentDataToken());
        }
        if (renderer->showRenderer)
            renderer->ApplyRendererVisibility();
    }
    UpdateRendererGeometry();
}

void ZRenderSet::SetRenderSetAggregator(ZRenderSetAggregator* aggregator)
{
    if (aggregator == m_aggregator)
        return;
    m_aggregator = aggregator;
    if (m_renderAggregator)
        m_renderAggregator->SetOwner(aggregator);
}

void ZRenderSet::SetDependentAxis(ZLinearAxis* axis)
{
    // The former axis is released only while this set still owns it. If another owner has taken
    // the axis over, clearing the owner here would cut that one off. Passing null leaves the set
    // without an axis, and the methods that need one then return early or use a fallback.
    ZLinearAxis* previous = m_dependentAxis.data();
    if (previous && previous != axis && previous->GetOwner() == this)
        previous->SetOwner(nullptr);
    m_dependentAxis = axis;
    if (axis)
        axis->SetOwner(this);
}

ZLinearAxis* ZRenderSet::GetIndependentAxis() const
{
    return m_plotArea ? m_plotArea->GetIndependentAxis() : nullptr;
}

ZDataToken ZRenderSet::GetIndependentDataToken() const
{
    return m_plotArea ? m_plotArea->GetIndependentDataToken() : ZDataToken::DefaultToken();
}

void ZRenderSet::UpdateGeometryFromDataArea()
{
    UpdateRendererGeometry();
}

void ZRenderSet::UpdateRendererGeometry()
{
    if (!m_plotArea)
        return;
    // Each curve covers the whole data area: a curve whose size fell behind
    // the area's is clipped to its old size, or never painted at all. A
    // resize empties the curve's image, so it draws its points again.
    const QRectF area = m_plotArea->GetDataArea()->rect();
    for (int i = 0; i < m_active.size(); ++i) {
        ZTwoDimensionDataRender* renderer = m_active.at(i);
        // Has to be read before setGeometry, which makes the two sizes equal. An area that only
        // moved gives false, and the curve keeps the image it has.
        const bool resized = renderer->size() != area.size();
        renderer->setGeometry(area);
        renderer->LayoutOverlayItems();
        if (resized)
            renderer->StartIncrementalDrawing();
    }
}

int ZRenderSet::GetNewDataSetBehavior() const
{
    return m_plotArea ? m_plotArea->GetBehaviorWhenNewDataSetAdded() : ShowLatestOnly;
}

// Called after data was added, returned or adapted. It does nothing when the plot area is set not
// to scale on new data, which is behaviour 0, or when there is no area or no render aggregator.
void ZRenderSet::RequestDataRangesOnNewData()
{
    if (m_plotArea && m_plotArea->GetAutoScalingBehaviorWhenNewDataSetAdded() != 0 && m_renderAggregator)
        m_renderAggregator->RequestDataRanges(2);
}

// ---- repository helpers -------------------------------------------------------

ZData::IDataMeasurement* ZRenderSet::FindMeasurement(const ZDataToken& token)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!repository || token.GetEUID().isNull())
        return nullptr;
    // The cast gives null both for an unknown id and for something that is not an
    // IDataMeasurement, so callers have to test the result in either case.
    return dynamic_cast<ZData::IDataMeasurement*>(repository->FindMeasurement(token.GetEUID()));
}

// The two arguments are not equal partners: the first one picks the level. A wanted token that
// names only a measurement matches each run of it, while one that names a run matches that run
// alone. For measurement M and its run 3, M against run 3 is a match, but run 3 against M also
// compares the data set ids, and the fallback returns false.
bool ZRenderSet::TokensMatch(const ZDataToken& wanted, const ZDataToken& other)
{
    const int level = IsMeasurementOnly(wanted) ? kMeasurementLevel : kDataSetLevel;
    if (ZDataRepository* repository = ZDataRepository::Instance())
        return repository->CompareTokens(wanted, other, level);
    if (wanted.GetEUID() != other.GetEUID())
        return false;
    return level == kMeasurementLevel || wanted.GetDataSetID() == other.GetDataSetID();
}

// Keeps the order in which the measurement lists its data sets; AddRenderersForToken depends on
// that when it takes the last one as the latest. Group 8 passes only for a measurement of source
// type 1010 whose snapshot kind is 2. Null entries and the remaining groups outside kShownGroups
// are dropped.
QList<ZData::IDataInfo*> ZRenderSet::ListShownDataSets(ZData::IDataMeasurement& measurement)
{
    QList<ZData::IDataInfo*> listed;
    measurement.GetDataSets(listed, kListAllDataSets);
    const auto* snapshot = dynamic_cast<const ZData::ISnapshotSource*>(&measurement);
    const bool fftShown = measurement.GetDataSourceType() == kSnapshotSourceType && snapshot &&
                          snapshot->GetSnapshotKind() == kFftSnapshotKind;
    QList<ZData::IDataInfo*> shown;
    for (ZData::IDataInfo* dataSet : listed) {
        if (!dataSet)
            continue;
        const int group = dataSet->GetDataGroup();
        const bool kept =
            std::find(std::begin(kShownGroups), std::end(kShownGroups), group) != std::end(kShownGroups) ||
            (group == kFftSnapshotGroup && fftShown);
        if (kept)
            shown.append(dataSet);
    }
    return shown;
}

ZDataToken ZRenderSet::DataSetToken(const ZData::IDataMeasurement& measurement,
                                    const ZData::IDataInfo& dataSet)
{
    // Starts from the measurement's own token, so that everything but the data set id stays as the
    // measurement gives it.
    ZDataToken token = measurement.GetDataToken();
    token.SetDataSetID(dataSet.GetDataSetID());
    return token;
}

QString ZRenderSet::RendererDataSetName(const ZTwoDimensionDataRender* renderer)
{
    const ZDataToken token = renderer->GetToken();
    if (token.GetDataSetID().isNull())
        return QString();
    ZData::IDataMeasurement* measurement = FindMeasurement(token);
    ZData::IDataInfo* dataSet = measurement ? measurement->GetDataSetInfo(token.GetDataSetID()) : nullptr;
    return dataSet ? dataSet->GetName() : QString();
}

QString ZRenderSet::GetDataTokenMeasurementName(const ZDataToken& token)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    // Asks for the data source and not for a measurement, so a source that is no IDataMeasurement
    // has a name as well. An unknown source or a missing repository gives an empty string.
    ZData::IDataSource* source = repository ? repository->FindDataSource(token.GetEUID()) : nullptr;
    return source ? source->GetMeasurementName() : QString();
}

QString ZRenderSet::GetDataTokenMeasurementSecondName(const ZDataToken& token)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    ZData::IDataSource* source = repository ? repository->FindDataSource(token.GetEUID()) : nullptr;
    return source ? source->GetShortName() : QString();
}

// Takes over the command in both cases, so callers hand in a fresh one and must not touch it
// afterwards. Either the undo stack keeps it, or it runs once and is deleted here, which leaves
// nothing to undo.
void ZRenderSet::RunOrPush(QUndoCommand* command, bool undoable)
{
    if (undoable) {
        ZUndoStack::Instance()->Push(command);
    } else {
        command->redo();
        delete command;
    }
}

// ---- measurements ---------------------------------------------------------------

bool ZRenderSet::InsertDataToken(const ZDataToken& token)
{
    // Tokens added this way are kept in their SourceOnly form, and the duplicate test compares
    // that form with the equality operator and not through TokensMatch. A false result tells
    // InsertDataTokenAndNotify that there is nothing to announce.
    const ZDataToken copy = token.SourceOnly();
    if (m_dataTokens.contains(copy))
        return false;
    m_dataTokens.append(copy);
    return true;
}

bool ZRenderSet::InsertDataTokenAndNotify(const ZDataToken& token)
{
    if (!InsertDataToken(token))
        return false;
    if (IRenderSetOwner* owner = GetOwner())
        owner->OnRenderSetTokenAdded(this, token.SourceOnly());
    return true;
}

// Takes the measurement off the list and stops watching its source, but leaves its renderers
// alone; RemoveRenderersForToken deletes those. The stored token is the wanted side of
// TokensMatch, so a stored bare measurement goes even when the caller passes the token of one of
// its runs.
bool ZRenderSet::RemoveDataToken(const ZDataToken& token)
{
    bool removed = false;
    // Runs backwards, so that removing an entry does not shift the ones still to be checked.
    for (int i = m_dataTokens.size() - 1; i >= 0; --i) {
        // A copy, because removeAt destroys the list's element while the token is still needed to
        // find the source.
        const ZDataToken stored = m_dataTokens.at(i);
        if (!TokensMatch(stored, token))
            continue;
        m_dataTokens.removeAt(i);
        removed = true;
        if (ZData::IDataMeasurement* source = FindMeasurement(stored))
            StopWatchingDataSource(source);
    }
    return removed;
}

void ZRenderSet::RemoveDataTokenAndNotify(const ZDataToken& token)
{
    if (RemoveDataToken(token)) {
        if (IRenderSetOwner* owner = GetOwner())
            owner->OnRenderSetTokenRemoved(this, token);
    }
    // Done even when nothing was removed. If the first measurement went, the axis now gets the
    // next one, and with none left it gets the default token.
    UpdateDependentAxisLabel();
}

// Besides emptying the list this deletes the renderers of each measurement, which
// RemoveDataTokenAndNotify does not do. Each token leaves the list before anyone is told, so an
// owner that asks the set during the notice no longer finds it there.
void ZRenderSet::ClearDataTokens()
{
    while (!m_dataTokens.isEmpty()) {
        const ZDataToken token = m_dataTokens.takeFirst();
        RemoveRenderersForToken(token);
        if (ZData::IDataMeasurement* source = FindMeasurement(token))
            StopWatchingDataSource(source);
        if (IRenderSetOwner* owner = GetOwner())
            owner->OnRenderSetTokenRemoved(this, token);
    }
    if (ZLinearAxis* axis = GetDependentAxis())
        axis->SetMeasurement(ZDataToken::DefaultToken());
}

QList<ZDataToken> ZRenderSet::TakeDataTokens()
{
    // Copied first, because ClearDataTokens empties the list. The renderers are deleted on the
    // way, so handing the result to SetDataTokens restores the measurements, but SetDataTokens
    // itself makes no curves.
    const QList<ZDataToken> tokens = m_dataTokens;
    ClearDataTokens();
    return tokens;
}

// Replaces the whole list as it is given: no duplicate check, no renderers, and no removal notices
// for tokens held before. The axis and the watching of sources are settled before the owner hears
// of the new tokens.
void ZRenderSet::SetDataTokens(const QList<ZDataToken>& tokens)
{
    m_dataTokens = tokens;
    if (ZLinearAxis* axis = GetDependentAxis())
        axis->SetMeasurement(GetFirstDataToken());
    WatchTokenSources();
    if (IRenderSetOwner* owner = GetOwner()) {
        for (const ZDataToken& token : tokens)
            owner->OnRenderSetTokenAdded(this, token);
    }
}

bool ZRenderSet::ContainsToken(const ZDataToken& token) const
{
    for (const ZDataToken& stored : m_dataTokens) {
        if (TokensMatch(stored, token))
            return true;
    }
    return false;
}

ZDataToken ZRenderSet::GetFirstDataToken() const
{
    return m_dataTokens.isEmpty() ? ZDataToken::DefaultToken() : m_dataTokens.first();
}

// Returns the number of tokens in this set, which can be larger than the number of ids that were
// new, since ids may already hold some of them.
int ZRenderSet::CollectDataSourceIds(QSet<QUuid>& ids) const
{
    for (const ZDataToken& token : m_dataTokens)
        ids.insert(token.GetEUID());
    return m_dataTokens.size();
}

void ZRenderSet::UpdateDependentAxisLabel()
{
    ZLinearAxis* axis = GetDependentAxis();
    if (!axis)
        return;
    ZDataToken token = GetFirstDataToken();
    // The axis keeps the unit it is showing: the unit is written into the token before
    // SetMeasurement takes it. With a unit type of -1 on the axis, the token's own unit stands.
    if (!m_dataTokens.isEmpty() && axis->GetUnitType() != -1)
        token.SetUnit(axis->GetUnitType());
    axis->SetMeasurement(token);
}

void ZRenderSet::AddDataTokenSimple(const ZDataToken& token, bool createRenderers)
{
    AddDataToken(token, createRenderers, false, ZAvailableDataSetList(), true);
}

// Handles three cases. A run of a measurement already held is shown, with a new renderer if it has
// none. A measurement not yet held is added in full: token, axis label, renderers, notice to the
// plot area, watching of its source. A bare measurement that is already held enters neither branch
// and only leads to the range request at the end.
void ZRenderSet::AddDataToken(const ZDataToken& token, bool createRenderers, bool useFilter,
                              const ZAvailableDataSetList& filter, bool undoable)
{
    const bool known = ContainsToken(token.SourceOnly());
    if (known && !IsMeasurementOnly(token)) {
        // A run of a measurement already shown.
        if (GetNewDataSetBehavior() == ShowLatestOnly)
            SetRendererVisibility(token.SourceOnly(), false, undoable);
        // A run that already has a renderer is shown again and not drawn twice. Only this step and
        // the hiding above obey undoable; making a new renderer pushes no step of its own.
        if (ZTwoDimensionDataRender* renderer = FindRendererForToken(token))
            RunOrPush(
                new ZRedoUndoBasicPropertyChange(renderer, ZDataRenderBasicProperties::ShowRendererId, true),
                undoable);
        else
            AddRendererForToken(token, true);
    } else if (!known) {
        InsertDataTokenAndNotify(token);
        UpdateDependentAxisLabel();
        if (createRenderers)
            AddRenderersForToken(token, useFilter, useFilter ? filter : ZAvailableDataSetList());
        // The size is read after the insertion, so 1 means the set was empty before and this
        // measurement is its first.
        if (m_dataTokens.size() == 1 && m_plotArea)
            m_plotArea->OnRenderSetMeasurement(this, token);
        if (ZData::IDataMeasurement* source = FindMeasurement(token))
            WatchDataSource(source);
    }
    RequestDataRangesOnNewData();
}

// Decides which runs become curves. A single-value source or the token of one run gives one curve
// for the token itself. A bare measurement is spread into its shown runs by the filter, or else by
// the plot area's behaviour: of runs 1, 2 and 3, ShowLatestOnly draws 3, ShowAll draws all three,
// and another behaviour draws none.
void ZRenderSet::AddRenderersForToken(const ZDataToken& token, bool useFilter,
                                      const ZAvailableDataSetList& filter)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    ZData::IDataSource* source = repository ? repository->FindDataSource(token.GetEUID()) : nullptr;
    ZData::IDataMeasurement* measurement = dynamic_cast<ZData::IDataMeasurement*>(source);
    if (source && dynamic_cast<ZData::ISingleValueDataSource*>(source)) {
        AddRendererForToken(token, true);
    } else if (measurement && !IsMeasurementOnly(token)) {
        AddRendererForToken(token, true);
    } else if (measurement) {
        const QList<ZData::IDataInfo*> dataSets = ListShownDataSets(*measurement);
        if (useFilter) {
            bool matched = false;
            for (const ZAvailableDataSetListItem& item : filter) {
                for (ZData::IDataInfo* dataSet : dataSets) {
                    // An item without a name names no run by its name.
                    if (dataSet->GetDataSetID() == item.id ||
                        (!item.name.isEmpty() && dataSet->GetName() == item.name)) {
                        AddRendererForToken(DataSetToken(*measurement, *dataSet), true);
                        matched = true;
                    }
                }
            }
            // A filter that fits no run counts as no filter, so the measurement does not come up
            // empty for that reason. The inner call passes false for useFilter and therefore
            // cannot recurse again.
            if (!matched)
                AddRenderersForToken(token, false, ZAvailableDataSetList());
        } else {
            const int behavior = GetNewDataSetBehavior();
            if (behavior == ShowLatestOnly && !dataSets.isEmpty()) {
                AddRendererForToken(DataSetToken(*measurement, *dataSets.last()), true);
            } else if (behavior == ShowAll) {
                for (ZData::IDataInfo* dataSet : dataSets)
                    AddRendererForToken(DataSetToken(*measurement, *dataSet), true);
            }
        }
    }
    RequestDataRangesOnNewData();
}

std::unique_ptr<IRenderSetBundle> ZRenderSet::NewDataBundle()
{
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!repository)
        return nullptr;
    ZData::IDataBundle* created = repository->CreateDataBundle2D(this);
    auto* bundle = dynamic_cast<ZData::IDataBundle2D*>(created);
    // A bundle of another kind goes back to the repository that made it and is not deleted here.
    if (!bundle) {
        if (created)
            repository->DeleteDataBundle(created);
        return nullptr;
    }
    return std::make_unique<ZRenderSetBundle>(bundle);
}

std::unique_ptr<IRenderSetBundle> ZRenderSet::CreateDataBundle()
{
    std::unique_ptr<IRenderSetBundle> bundle = NewDataBundle();
    if (!bundle)
        return nullptr;
    // With no plot area, or an area without an owner, the bundle gets a null display id.
    IPlotAreaOwner* owner = m_plotArea ? m_plotArea->GetOwner() : nullptr;
    bundle->SetOwnerDisplayId(owner ? owner->GetDisplayId() : QUuid());
    bundle->SetLivePreview(1);
    bundle->SetPreviewLength(25);
    return bundle;
}

// Builds the bundle and the renderer for one token and returns null when either cannot be made or
// the set has no plot area. On those early returns the bundle is still held by the local pointer
// and goes away with it.
ZTwoDimensionDataRender* ZRenderSet::AddRendererForToken(const ZDataToken& token, bool flag)
{
    std::unique_ptr<IRenderSetBundle> bundle = CreateDataBundle();
    if (!bundle)
        return nullptr;
    bundle->ClearChannelFlag(0);
    bundle->ClearChannelFlag(1);
    ZDataToken run = token;
    // The run takes the unit the axis already shows, so that its curve reads against the same
    // scale as those already there.
    if (ZLinearAxis* axis = GetDependentAxis())
        run.SetUnit(axis->GetUnitType());
    bundle->SetInputToken(1, run);
    if (!m_plotArea)
        return nullptr;
    bundle->SetInputToken(0, m_plotArea->GetIndependentDataToken());
    // The raw pointer outlives the move below: ownership passes to m_bundles, but the bundle
    // object itself stays where it is. The bundle has to be in m_bundles before the renderer is
    // built, because BundleOf looks for it there.
    IRenderSetBundle* held = bundle.get();
    m_bundles.push_back(std::move(bundle));
    ZTwoDimensionDataRender* renderer =
        CreateRenderer(m_plotArea->GetDataArea(), held, m_plotArea->GetIndependentAxis(), GetDependentAxis(),
                       m_plotArea, false, flag);
    if (IPlotAreaOwner* owner = m_plotArea->GetOwner())
        owner->OnRendererRequested(m_plotArea, run, flag);
    if (!renderer) {
        // Drops the bundle pushed above, which relies on nothing else being added to m_bundles
        // while the renderer is created.
        m_bundles.pop_back();
        return nullptr;
    }
    // A renderer built while reactions are off did not register itself.
    if (!m_active.contains(renderer) && !m_setAside.contains(renderer) && !m_deletedData.contains(renderer))
        RegisterRenderer(renderer);
    UpdateRendererGeometry();
    return renderer;
}

ZTwoDimensionDataRender* ZRenderSet::CreateRenderer(QGraphicsItem* parentItem, IRenderSetBundle* bundle,
                                                    ZLinearAxis* independentAxis, ZLinearAxis* dependentAxis,
                                                    ZPlotArea* plotArea, bool keepProperties, int)
{
    auto* renderer =
        new ZTwoDimensionDataRender(parentItem, bundle ? bundle->GetRendererBundle() : nullptr, this,
                                    independentAxis, dependentAxis, m_renderAggregator.get());
    if (!keepProperties)
        ApplyNewRendererProperties(*renderer, bundle, plotArea);
    return renderer;
}

// Gives a new renderer its first look. A bundle that uses the plot defaults gets a copy of the
// plot area's property set, or nothing if there is no area. Otherwise it gets a plain line: no
// points, no symbol, style 1, thickness setting 2. Each field is written before its Apply call,
// since those calls take no argument and work from the field.
void ZRenderSet::ApplyNewRendererProperties(ZTwoDimensionDataRender& renderer, const IRenderSetBundle* bundle,
                                            ZPlotArea* plotArea) const
{
    if (bundle && bundle->GetUsePlotDefaults()) {
        if (plotArea) {
            CopyProperties(plotArea->GetRendererDefaults(), renderer);
            renderer.ApplyRendererVisibility();
            renderer.ApplyActive();
        }
    } else {
        renderer.showDataPoints = false;
        renderer.ApplyDataPointsVisibility();
        renderer.showDataSymbol = false;
        renderer.ApplyDataSymbolVisibility();
        renderer.lineStyle = 1;
        renderer.ApplyLineStyle();
        renderer.lineThicknessSetting = 2;
        renderer.ApplyLineThickness();
    }
}

// ---- the user's requests ----------------------------------------------------------

QString ZRenderSet::GetRemovalText(const ZDataToken& token) const
{
    const QString name = GetDataTokenMeasurementName(token);
    // A run is named by its id here, whereas GetAddingText uses the run's name. For a whole
    // measurement the text gives the number of its data sets, and a measurement that cannot be
    // found gives the name alone.
    if (!IsMeasurementOnly(token))
        return GetUIText(RemovingDataSetOnly).arg(name, token.GetDataSetID().toString());
    ZData::IDataMeasurement* measurement = FindMeasurement(token);
    if (!measurement)
        return GetUIText(Removing).arg(name);
    return GetUIText(RemovingDataFor)
        .arg(name)
        .arg(measurement->CountDataSets(ZData::IDataMeasurement::AllDataSets));
}

QString ZRenderSet::GetAddingText(const ZDataToken& token) const
{
    const QString name = GetDataTokenMeasurementName(token);
    if (!IsMeasurementOnly(token)) {
        ZData::IDataMeasurement* measurement = FindMeasurement(token);
        ZData::IDataInfo* dataSet = measurement ? measurement->GetDataSetInfo(token.GetDataSetID()) : nullptr;
        return GetUIText(AddingDataSetOnly).arg(name, dataSet ? dataSet->GetName() : QString());
    }
    ZData::IDataMeasurement* measurement = FindMeasurement(token);
    if (!measurement)
        return GetUIText(Adding).arg(name);
    return GetUIText(AddingDataFor)
        .arg(name)
        .arg(measurement->CountDataSets(ZData::IDataMeasurement::AllDataSets));
}

void ZRenderSet::UserRequestRemoveMeasurement(ZLinearAxis*, const ZDataToken& token)
{
    ZUndoStack* stack = ZUndoStack::Instance();
    // The macro wraps a single command, so that the step carries this text and not the command's
    // own.
    stack->BeginMacro(GetRemovalText(token));
    // The step holds the renderers, so that undo gives the same ones back.
    stack->Push(new ZRedoUndoRenderSetRemoveData(this, token, GetDataTokenMeasurementName(token)));
    stack->EndMacro();
}

void ZRenderSet::AddDataSet(const ZDataToken& token)
{
    ZUndoStack* stack = ZUndoStack::Instance();
    stack->BeginMacro(GetAddingText(token));
    // For a measurement already held, AddDataToken can push several steps, such as hiding the
    // other runs and showing this one; the macro turns them into one undo. A measurement not yet
    // held goes in through a single add-data command.
    if (ContainsToken(token.SourceOnly()))
        AddDataToken(token, true, false, ZAvailableDataSetList(), true);
    else
        stack->Push(new ZRedoUndoRenderSetAddData(this, token, GetDataTokenMeasurementName(token)));
    stack->EndMacro();
}

void ZRenderSet::UserRequestDependentMeasurementChange(const ZDataToken& newToken, bool keepOthers)
{
    // The measurement to be replaced is the first one in the list, or the default token when the
    // set is empty.
    UserRequestDependentMeasurementChange(newToken, GetFirstDataToken(), keepOthers);
}

void ZRenderSet::UserRequestDependentMeasurementChange(const ZDataToken& newToken, const ZDataToken& current,
                                                       bool keepOthers)
{
    ZUndoStack::Instance()->Push(new ZRedoUndoRenderSetDependentMeasurementChange(
        this, newToken, current, GetDataTokenMeasurementName(newToken), keepOthers));
}

void ZRenderSet::UserRequestMeasurementChange(ZLinearAxis*, const ZDataToken& newToken,
                                              const ZDataToken& current)
{
    UserRequestDependentMeasurementChange(newToken, current, false);
}

void ZRenderSet::ReplaceMeasurement(ZLinearAxis*, const ZDataToken& newToken, const ZDataToken& current)
{
    // Passing true for keepOthers is the only difference from UserRequestMeasurementChange.
    UserRequestDependentMeasurementChange(newToken, current, true);
}

void ZRenderSet::UserRequestUnitChange(ZLinearAxis*, int unitType)
{
    // The unit's name is looked up here, because the command puts it into its text when it is
    // built.
    ZUndoStack::Instance()->Push(new ZRedoUndoRenderSetUnitOfMeasureChange(
        this, unitType, ZHWResourceInfo::Instance()->GetUnitName(unitType)));
}

void ZRenderSet::UserRequestIndependentMeasurementChange(const ZDataToken& newToken,
                                                         const ZDataToken& replaced)
{
    ZUndoStack::Instance()->Push(new ZRedoUndoRenderSetIndependentMeasurementChange(
        this, newToken, replaced, GetDataTokenMeasurementName(newToken)));
}

void ZRenderSet::UserRequestAdapterChange(const ZDataAdapterDescriptor& descriptor)
{
    ZUndoStack::Instance()->Push(new ZRedoUndoRenderSetAdapterChange(this, descriptor));
}

void ZRenderSet::UserRequestAdapterChange(ZLinearAxis*, const ZDataAdapterDescriptor& descriptor)
{
    // What the dependent input shows now: a quick calculation leaves the
    // measurement's name as it is, so with or without one it is the name.
    const QString current = GetDataTokenMeasurementName(GetFirstDataToken());
    ZUndoStack* stack = ZUndoStack::Instance();
    // The overload called below pushes a command with a fixed text; the macro around it lets the
    // step name the measurement and the calculation.
    stack->BeginMacro(GetUIText(ChangeDependentQuickCalc).arg(current, GetQuickCalcName(descriptor)));
    UserRequestAdapterChange(descriptor);
    stack->EndMacro();
}

QString ZRenderSet::GetQuickCalcName(const ZDataAdapterDescriptor& descriptor) const
{
    // The calculation is picked by parameter1 read as a number; toInt gives 0 when the value does
    // not convert.
    return ZQuickCalcAdapter::DecorateText(GetDataTokenMeasurementName(GetFirstDataToken()),
                                           descriptor.parameter1.toInt(), false);
}

void ZRenderSet::ReplaceAddedMeasurement(ZLinearAxis* axis, const ZDataToken& addToken,
                                         const ZDataToken& removeToken, bool)
{
    // The new measurement goes in before the old one is taken out, so the set is not left empty in
    // between. Each half is skipped when it has nothing to do.
    if (!ContainsToken(addToken))
        UserRequestAddMeasurement(axis, addToken);
    if (ContainsToken(removeToken))
        UserRequestRemoveMeasurement(axis, removeToken);
}

// ---- units ------------------------------------------------------------------------

void ZRenderSet::SetDependentUnitType(int unitType)
{
    // The unit goes from the axis to each bundle, then to the renderer that reads from that
    // bundle, and the owner is told last, when the active curves and the axis agree. Only
    // renderers in m_active are changed.
    if (ZLinearAxis* axis = GetDependentAxis())
        axis->SetUnitType(unitType);
    for (int i = 0; i < m_active.size(); ++i) {
        if (auto* bundle = BundleOf(m_active.at(i)))
            bundle->SetInputUnitType(1, unitType);
        m_active.at(i)->SetDependentUnitType(unitType);
    }
    if (IRenderSetOwner* owner = GetOwner())
        owner->OnRenderSetDependentUnitChanged(this, unitType);
}

void ZRenderSet::SetIndependentUnitType(int unitType)
{
    // The independent axis belongs to the plot area, so the set does not touch it: it keeps the
    // number and passes it to input 0 of its bundles.
    m_independentUnitType = unitType;
    for (int i = 0; i < m_active.size(); ++i) {
        if (auto* bundle = BundleOf(m_active.at(i)))
            bundle->SetInputUnitType(0, unitType);
    }
}

int ZRenderSet::GetDependentUnitType() const
{
    ZLinearAxis* axis = GetDependentAxis();
    return axis ? axis->GetUnitType() : 0;
}

QString ZRenderSet::GetDependentUnitName() const
{
    return ZHWResourceInfo::Instance()->GetUnitName(GetDependentUnitType());
}

QString ZRenderSet::GetDependentAxisLabel() const
{
    if (!GetDependentAxis())
        return GetUIText(DependentAxisNotAvailable);
    return GetDataTokenMeasurementName(GetFirstDataToken());
}

QString ZRenderSet::GetDependentAxisName() const
{
    ZLinearAxis* axis = GetDependentAxis();
    // Reads the text the axis label is displaying, while GetDependentAxisLabel works out the name
    // from the first token. A missing axis, a missing selector or a selector of another class all
    // end in the same replacement text.
    auto* label = axis ? qobject_cast<ZDataSelectorGraphicsItem*>(axis->GetDataSelector()) : nullptr;
    if (!label)
        return GetUIText(DependentAxisNotAvailable);
    return label->GetLabelText();
}

int ZRenderSet::NotifyActiveRenderersA()
{
    // Loops over a copy, because a renderer may leave m_active while it handles the notice. The
    // result is the number of renderers at the start, not the number left afterwards.
    const RendererList active = m_active;
    for (ZTwoDimensionDataRender* renderer : active)
        renderer->OnPlotNoticeA();
    return active.size();
}

int ZRenderSet::NotifyActiveRenderersB()
{
    const RendererList active = m_active;
    for (ZTwoDimensionDataRender* renderer : active)
        renderer->OnPlotNoticeB();
    return active.size();
}

void ZRenderSet::RelayRendererNoticeB(ZTwoDimensionDataRender* renderer, bool pressed, bool control,
                                      bool shift)
{
    if (m_plotArea)
        m_plotArea->OnRenderSetRendererPressed(this, renderer, pressed, control, shift);
}

void ZRenderSet::ApplyAdapterDescriptor(int input, const ZDataAdapterDescriptor& descriptor)
{
    // Input 1 goes through the renderer, other inputs straight to its bundle. The owner is told
    // once per renderer, even for one that has no bundle and so changed nothing.
    for (int i = 0; i < m_active.size(); ++i) {
        ZTwoDimensionDataRender* renderer = m_active.at(i);
        if (input == 1)
            renderer->ApplyDependentAdapter(descriptor);
        else if (IRendererDataBundle* bundle = renderer->GetDataBundle())
            bundle->ApplyAdapterDescriptor(input, descriptor);
        if (IRenderSetOwner* owner = GetOwner())
            owner->OnRenderSetAdapterApplied(this, renderer->GetToken(), input);
    }
    RequestDataRangesOnNewData();
}

// Asks only the first renderer that has a bundle, as ApplyAdapterDescriptor gives the same
// descriptor to all of them. The result is reset first, so without a bundle the caller gets false
// and a default descriptor, not its old contents.
bool ZRenderSet::GetAdapterDescriptor(int input, int type, ZDataAdapterDescriptor& descriptor) const
{
    descriptor = ZDataAdapterDescriptor();
    for (ZTwoDimensionDataRender* renderer : m_active) {
        if (const IRendererDataBundle* bundle = renderer->GetDataBundle())
            return bundle->GetAdapterDescriptor(input, type, descriptor);
    }
    return false;
}

QString ZRenderSet::GetIndependentMeasurementName() const
{
    return m_plotArea ? m_plotArea->GetIndependentMeasurementName() : GetUIText(PlotAreaNotAvailable);
}

QString ZRenderSet::GetIndependentUnitName() const
{
    return m_plotArea ? m_plotArea->GetIndependentUnitName() : GetUIText(PlotAreaNotAvailable);
}

// ---- bulk changes -------------------------------------------------------------------

void ZRenderSet::SetShowAreaUnderCurve(bool show)
{
    // Being in m_active and having the active flag are two things: the list holds the renderers in
    // use, and the flag marks some of them. Each marked renderer gets an undo step of its own, so
    // a caller that wants a single undo has to wrap the call in a macro.
    for (int i = 0; i < m_active.size(); ++i) {
        if (m_active.at(i)->active)
            ZUndoStack::Instance()->Push(new ZRedoUndoBasicPropertyChange(
                m_active.at(i), ZDataRenderBasicProperties::ShowAreaUnderCurveId, show));
    }
}

// The numbers 0 to 3 in choices each switch on one of four statistics. A number that is absent is
// passed as off, and other numbers have no effect. For example, 0 and 2 give on, off, on, off.
void ZRenderSet::SetStatisticsDisplay(bool show, const QList<int>& choices, bool undoable)
{
    for (int i = 0; i < m_active.size(); ++i) {
        if (m_active.at(i)->active)
            RunOrPush(new ZRedoUndoDataPropertiesStatisticsChange(m_active.at(i), show, choices.contains(0),
                                                                  choices.contains(1), choices.contains(2),
                                                                  choices.contains(3)),
                      undoable);
    }
}

void ZRenderSet::SetRendererFont(const QFont& font)
{
    for (int i = 0; i < m_active.size(); ++i)
        m_active.at(i)->SetFont(font);
}

void ZRenderSet::SetPlotShowCurveFits(int, bool show)
{
    // Changes only the plot area's defaults, which new renderers copy. Renderers that already
    // exist are changed by SetCurveFitVisibility.
    if (m_plotArea)
        m_plotArea->GetRendererDefaults().SetShowCurveFits(show);
}

void ZRenderSet::AddCurveFit(const RendererList& renderers, int fitType, bool option)
{
    for (ZTwoDimensionDataRender* renderer : renderers) {
        // The list comes from the caller and may be older than the set's state, so renderers the
        // set no longer uses are skipped. The test compares pointers and does not reach into the
        // renderer.
        if (m_active.contains(renderer))
            renderer->AddCurveFit(fitType, option, false);
    }
}

void ZRenderSet::RemoveCurveFit(const RendererList& renderers, int fitType, bool)
{
    for (ZTwoDimensionDataRender* renderer : renderers) {
        if (m_active.contains(renderer))
            renderer->RemoveCurveFit(fitType);
    }
}

void ZRenderSet::SetCurveFitVisibility(const RendererList& renderers, bool show)
{
    // The plot-wide value is set even when the list is empty or none of its renderers is still in
    // use.
    SetPlotShowCurveFits(0, show);
    for (ZTwoDimensionDataRender* renderer : renderers) {
        if (m_active.contains(renderer))
            renderer->SetCurveFitsVisible(show);
    }
}

void ZRenderSet::RequestCurveFitChange(int fitType, bool add, bool option)
{
    ZUndoStack::Instance()->Push(new ZRedoUndoRenderSetAddRemoveCurveFit(
        this, fitType, add, option, QStringLiteral("Internal:Z-Change Curve Fit")));
}

void ZRenderSet::RequestCurveFitVisibility(bool show)
{
    ZUndoStack::Instance()->Push(new ZRedoUndoRenderSetCurveFitVisibility(
        this, show, QStringLiteral("UserRequestedChangeOfCurveFitVisibilityToActiveRenderers")));
}

// ---- renderers --------------------------------------------------------------------

ZTwoDimensionDataRender* ZRenderSet::FindRendererForToken(const ZDataToken& token) const
{
    // The first match in list order wins, hidden renderers included. For a token that names only a
    // measurement, this is whichever of its runs was registered first.
    for (ZTwoDimensionDataRender* renderer : m_active) {
        if (TokensMatch(token, renderer->GetToken()))
            return renderer;
    }
    return nullptr;
}

// A renderer knows only the view of its bundle, while the set owns the object behind it, so the
// two are matched by comparing views. The result is null for a renderer without a view and for one
// whose bundle is not in m_bundles, for instance after TakeBundle. Callers have to test it.
IRenderSetBundle* ZRenderSet::BundleOf(const ZTwoDimensionDataRender* renderer) const
{
    const IRendererDataBundle* view = renderer->GetDataBundle();
    if (!view)
        return nullptr;
    for (const std::unique_ptr<IRenderSetBundle>& bundle : m_bundles) {
        if (bundle->GetRendererBundle() == view)
            return bundle.get();
    }
    return nullptr;
}

void ZRenderSet::ReleaseBundle(const IRendererDataBundle* view)
{
    if (!view)
        return;
    // The view is only compared and not used, which matters because erase destroys the bundle it
    // belongs to.
    auto it = std::find_if(
        m_bundles.begin(), m_bundles.end(),
        [view](const std::unique_ptr<IRenderSetBundle>& held) { return held->GetRendererBundle() == view; });
    if (it != m_bundles.end())
        m_bundles.erase(it);
}

// The renderer must already be off the set's lists, as they are not touched here. Both owners are
// cleared first, so that its destructor does not call back into the set. The bundle pointer is
// read before the delete and released after it, so the data outlives the renderer that reads it.
void ZRenderSet::DeleteRenderer(ZTwoDimensionDataRender* renderer)
{
    renderer->SetRendererOwner(nullptr);
    renderer->SetCurveFitOwner(nullptr);
    IRendererDataBundle* bundle = renderer->GetDataBundle();
    delete renderer;
    ReleaseBundle(bundle);
}

bool ZRenderSet::ForgetRenderer(ZTwoDimensionDataRender* renderer)
{
    // The three counts are added and not joined with a logical or, which would stop at the first
    // list that held the renderer and leave it in the others. The renderer itself is not deleted.
    return m_active.removeAll(renderer) + m_setAside.removeAll(renderer) + m_deletedData.removeAll(renderer) >
           0;
}

void ZRenderSet::RemoveRenderersForToken(const ZDataToken& token)
{
    // The index moves on only when an entry stays, because removing one brings the next entry to
    // the same position.
    for (int i = 0; i < m_active.size();) {
        ZTwoDimensionDataRender* renderer = m_active.at(i);
        if (!TokensMatch(token, renderer->GetToken())) {
            ++i;
            continue;
        }
        // Off the list first, then the notice, then the delete: the owner sees a set without the
        // renderer but can still read the renderer it is given.
        m_active.removeAt(i);
        if (IRenderSetOwner* owner = GetOwner())
            owner->OnRenderSetRendererRemoved(this, renderer, true);
        DeleteRenderer(renderer);
    }
    // Sent once per call, whether or not a renderer matched.
    if (IRenderSetOwner* owner = GetOwner())
        owner->OnRenderSetDataSetDeleted(this, token, true);
}

// Puts a renderer into use and points its notices at this set. A second call changes nothing, and
// a renderer that had been set aside moves over, so it is not in both lists.
void ZRenderSet::RegisterRenderer(ZTwoDimensionDataRender* renderer)
{
    if (!renderer)
        return;
    if (!m_active.contains(renderer)) {
        m_active.append(renderer);
        renderer->SetRendererOwner(this);
        renderer->SetCurveFitOwner(this);
    }
    m_setAside.removeAll(renderer);
}

void ZRenderSet::DeleteAllRenderers()
{
    for (RendererList* list : {&m_active, &m_setAside, &m_deletedData}) {
        // Each pointer leaves its list before the renderer is deleted, so the lists do not hold a
        // dead one while destructors run.
        while (!list->isEmpty())
            DeleteRenderer(list->takeFirst());
    }
}

void ZRenderSet::SetRendererVisibility(const ZDataToken& token, bool show, bool undoable)
{
    for (int i = 0; i < m_active.size(); ++i) {
        ZTwoDimensionDataRender* renderer = m_active.at(i);
        // Renderers already in the wanted state are passed over, so they add no empty steps to the
        // undo stack.
        if (!TokensMatch(token, renderer->GetToken()) || renderer->showRenderer == show)
            continue;
        if (undoable)
            ZUndoStack::Instance()->Push(
                new ZRedoUndoBasicPropertyChange(renderer, ZDataRenderBasicProperties::ShowRendererId, show));
        else
            renderer->SetShowRenderer(show);
    }
}

void ZRenderSet::CollectActiveRenderers(RendererList& renderers) const
{
    for (ZTwoDimensionDataRender* renderer : m_active) {
        if (renderer->active)
            renderers.append(renderer);
    }
}

namespace {

void AppendDefinition(QVector<ZTwoDimensionDataRendererInputDefinition>& definitions,
                      ZTwoDimensionDataRender* renderer, int renderSetId)
{
    // The entry is appended empty and filled in place. The reference holds only until the next
    // append, which may move the elements.
    definitions.append(ZTwoDimensionDataRendererInputDefinition());
    ZTwoDimensionDataRendererInputDefinition& definition = definitions.last();
    definition.SetRenderer(renderer);
    definition.renderSetId = renderSetId;
}

} // namespace

void ZRenderSet::GetInputDefinitions(QVector<ZTwoDimensionDataRendererInputDefinition>& definitions,
                                     bool activeOnly) const
{
    for (ZTwoDimensionDataRender* renderer : m_active) {
        if (!activeOnly || renderer->active)
            AppendDefinition(definitions, renderer, m_instanceId);
    }
}

void ZRenderSet::GetVisibleInputDefinitions(
    QVector<ZTwoDimensionDataRendererInputDefinition>& definitions) const
{
    for (ZTwoDimensionDataRender* renderer : m_active) {
        if (renderer->showRenderer)
            AppendDefinition(definitions, renderer, m_instanceId);
    }
}

void ZRenderSet::GetInputDefinitionsForToken(
    const ZDataToken& token, QVector<ZTwoDimensionDataRendererInputDefinition>& definitions) const
{
    for (ZTwoDimensionDataRender* renderer : m_active) {
        if (TokensMatch(token, renderer->GetToken()))
            AppendDefinition(definitions, renderer, m_instanceId);
    }
}

int ZRenderSet::CountShownRenderers()
{
    return int(std::count_if(m_active.begin(), m_active.end(),
                             [](const ZTwoDimensionDataRender* renderer) { return renderer->showRenderer; }));
}

// With refresh false, each renderer's state is saved and the renderer then hidden, for
// EnableReactions to bring back. With refresh true, the geometry is brought up to date and the
// states are saved, but nothing is hidden. Two hiding calls in a row would save the hidden state
// over the real one, so a restore has to come between them.
void ZRenderSet::SaveStatesAndHideRenderers(bool refresh)
{
    for (int i = 0; i < m_active.size(); ++i) {
        ZTwoDimensionDataRender* renderer = m_active.at(i);
        if (refresh && m_plotArea)
            UpdateRendererGeometry();
        renderer->savedShowState = renderer->showRenderer;
        renderer->savedActiveState = renderer->active;
        if (!refresh)
            renderer->SetShowRenderer(false);
    }
}

void ZRenderSet::SaveStatesAndHideUnlockedRenderers(bool refresh)
{
    for (int i = 0; i < m_active.size(); ++i) {
        ZTwoDimensionDataRender* renderer = m_active.at(i);
        if (refresh && m_plotArea)
            UpdateRendererGeometry();
        renderer->savedShowState = renderer->showRenderer;
        renderer->savedActiveState = renderer->active;
        if (refresh)
            continue;
        bool keep = false;
        // A lock keeps a curve visible only while its data set can be found and is not in group
        // 12. A locked renderer whose run is gone from the measurement is hidden like an unlocked
        // one.
        if (renderer->lockRenderer) {
            const ZDataToken token = renderer->GetToken();
            ZData::IDataMeasurement* measurement = FindMeasurement(token);
            ZData::IDataInfo* dataSet =
                measurement ? measurement->GetDataSetInfo(token.GetDataSetID()) : nullptr;
            keep = dataSet && dataSet->GetDataGroup() != 12;
        }
        if (!keep)
            renderer->SetShowRenderer(false);
    }
}

// ---- hand-over to undo commands ----------------------------------------------------

namespace {

// Prepares a renderer to live outside the set, hidden and inactive. Both states have to be saved
// before they are changed, since the give-back methods restore from the saved ones. The owner is
// switched after that, so a notice raised by hiding still goes to the former owner.
void HandOver(ZTwoDimensionDataRender* renderer, ITwoDimensionDataRendererOwner* newOwner)
{
    renderer->savedShowState = renderer->showRenderer;
    renderer->savedActiveState = renderer->active;
    renderer->held = true;
    renderer->SetShowRenderer(false);
    renderer->active = false;
    renderer->ApplyActive();
    renderer->SetRendererOwner(newOwner);
    renderer->SetCurveFitOwner(nullptr);
}

} // namespace

// Passes on the renderers but not their bundles, which stay in m_bundles until TakeBundle is
// called. The taker has to give the renderers back or delete them, because the set's destructor no
// longer sees them.
ZRenderSet::RendererList ZRenderSet::TakeActiveRenderers(ITwoDimensionDataRendererOwner* newOwner)
{
    const RendererList taken = m_active;
    for (ZTwoDimensionDataRender* renderer : taken)
        HandOver(renderer, newOwner);
    m_active.clear();
    return taken;
}

void ZRenderSet::GiveBackActiveRenderers(const RendererList& renderers)
{
    // Appended: renderers the set made meanwhile stay in the list.
    for (ZTwoDimensionDataRender* renderer : renderers) {
        // Taken off the other list, so that the renderer ends up in one place only.
        m_setAside.removeAll(renderer);
        if (!m_active.contains(renderer))
            m_active.append(renderer);
        renderer->SetRendererOwner(this);
        renderer->SetCurveFitOwner(this);
        // Cleared before the renderer is shown, mirroring HandOver, which sets it before hiding. A
        // renderer that was hidden or inactive when it was taken stays that way.
        renderer->held = false;
        if (renderer->savedShowState)
            renderer->SetShowRenderer(true);
        if (renderer->savedActiveState) {
            renderer->active = true;
            renderer->ApplyActive();
        }
    }
}

ZRenderSet::RendererList ZRenderSet::TakeSetAsideRenderers(ITwoDimensionDataRendererOwner* newOwner)
{
    const RendererList taken = m_setAside;
    for (ZTwoDimensionDataRender* renderer : taken) {
        // Unlike HandOver this neither saves states nor hides anything, so states saved earlier
        // are kept.
        renderer->held = true;
        renderer->SetRendererOwner(newOwner);
        renderer->SetCurveFitOwner(nullptr);
    }
    m_setAside.clear();
    return taken;
}

void ZRenderSet::GiveBackSetAsideRenderers(const RendererList& renderers)
{
    for (ZTwoDimensionDataRender* renderer : renderers) {
        if (!m_setAside.contains(renderer) && !m_active.contains(renderer))
            m_setAside.append(renderer);
        renderer->SetRendererOwner(this);
        renderer->SetCurveFitOwner(this);
        renderer->held = false;
    }
}

// Like RemoveRenderersForToken, but the renderers are handed over and not deleted, and the owner
// gets no removal notice. A renderer is already off m_active when HandOver hides it.
ZRenderSet::RendererList ZRenderSet::TakeRenderersForToken(const ZDataToken& token,
                                                           ITwoDimensionDataRendererOwner* newOwner)
{
    RendererList taken;
    for (int i = 0; i < m_active.size();) {
        ZTwoDimensionDataRender* renderer = m_active.at(i);
        if (!TokensMatch(token, renderer->GetToken())) {
            ++i;
            continue;
        }
        m_active.removeAt(i);
        HandOver(renderer, newOwner);
        taken.append(renderer);
    }
    return taken;
}

// Counterpart of TakeRenderersForToken. In contrast to GiveBackActiveRenderers it leaves
// m_setAside alone and ends with a range request, since the returned data may lie outside the
// present scale.
void ZRenderSet::ReturnRenderers(const RendererList& renderers)
{
    for (ZTwoDimensionDataRender* renderer : renderers) {
        if (!m_active.contains(renderer))
            m_active.append(renderer);
        renderer->SetRendererOwner(this);
        renderer->SetCurveFitOwner(this);
        renderer->held = false;
        if (renderer->savedShowState)
            renderer->SetShowRenderer(true);
        if (renderer->savedActiveState) {
            renderer->active = true;
            renderer->ApplyActive();
        }
    }
    RequestDataRangesOnNewData();
}

void ZRenderSet::ReturnSetAsideRenderers(const RendererList& renderers)
{
    for (ZTwoDimensionDataRender* renderer : renderers) {
        if (!m_setAside.contains(renderer) && !m_active.contains(renderer))
            m_setAside.append(renderer);
        renderer->SetRendererOwner(this);
        renderer->SetCurveFitOwner(this);
        renderer->held = false;
    }
}

std::unique_ptr<IRenderSetBundle> ZRenderSet::TakeBundle(const ZTwoDimensionDataRender* renderer)
{
    // Ownership moves to the caller. From then on the set's own unit changes pass this bundle by,
    // because BundleOf no longer finds it.
    return ZHeldRendererBundles::TakeOut(m_bundles, renderer);
}

void ZRenderSet::AdoptBundle(std::unique_ptr<IRenderSetBundle> bundle)
{
    // Null is ignored, so the result of TakeBundle can be handed back without a test.
    if (bundle)
        m_bundles.push_back(std::move(bundle));
}

// Takes the set out of the plot's sight without emptying it. The area is told that the tokens are
// gone, but m_dataTokens keeps them, and EnableReactions announces that same list again. The flag
// falls last, so the hiding and the notices still happen with reactions on.
void ZRenderSet::DisableReactions()
{
    if (m_plotArea) {
        SaveStatesAndHideRenderers(false);
        for (const ZDataToken& token : m_dataTokens)
            m_plotArea->OnRenderSetTokenRemoved(this, token);
    }
    m_reactionsEnabled = false;
}

void ZRenderSet::EnableReactions()
{
    if (m_plotArea) {
        for (const ZDataToken& token : m_dataTokens)
            m_plotArea->OnRenderSetTokenAdded(this, token);
        for (int i = 0; i < m_active.size(); ++i) {
            ZTwoDimensionDataRender* renderer = m_active.at(i);
            // Uses the states saved by DisableReactions, so a curve that was hidden before stays
            // hidden. Without a plot area nothing was saved or hidden there, and only the flag
            // changes here too.
            if (renderer->savedShowState)
                renderer->SetShowRenderer(true);
            if (renderer->savedActiveState) {
                renderer->active = true;
                renderer->ApplyActive();
            }
        }
    }
    m_reactionsEnabled = true;
}

// ---- ILinearAxisOwner --------------------------------------------------------------

bool ZRenderSet::IsAutoScalingAllowed(ZLinearAxis*)
{
    return m_plotArea ? m_plotArea->IsAutoScalingAllowed(nullptr) : false;
}

int ZRenderSet::GetOwnerInteractionMode()
{
    return m_plotArea ? m_plotArea->GetOwnerInteractionMode() : 0;
}

bool ZRenderSet::IsDependentAxis(ZLinearAxis* axis)
{
    return m_plotArea ? m_plotArea->IsDependentAxis(axis) : false;
}

QString ZRenderSet::ElementName()
{
    return ZRenderSetPersistence::ElementName();
}

void ZRenderSet::Save(QDomNode& parent)
{
    m_persistence->Save(parent);
}

void ZRenderSet::Load(const QDomNode& parent)
{
    m_persistence->Load(parent);
}

// The set carries the methods that others call, while the work on data-source and renderer events
// is done in m_reactions, so a change in behaviour belongs there and not in these forwards.
void ZRenderSet::WatchDataSource(ZData::IDataMeasurement* source)
{
    m_reactions->WatchDataSource(source);
}

void ZRenderSet::StopWatchingDataSource(ZData::IDataMeasurement* source)
{
    m_reactions->StopWatchingDataSource(source);
}

void ZRenderSet::WatchTokenSources()
{
    m_reactions->WatchTokenSources();
}

void ZRenderSet::OnDataSetAdded(ZData::IDataMeasurement& sender, ZData::ZDataSetAddedEventArgs& args)
{
    m_reactions->OnDataSetAdded(sender, args);
}

void ZRenderSet::OnDataSetDeleted(ZData::IDataMeasurement& sender, ZData::ZDataSetDeletedEventArgs& args)
{
    m_reactions->OnDataSetDeleted(sender, args);
}

void ZRenderSet::OnDataSetUndeleted(ZData::IDataMeasurement& sender, ZData::ZDataSetUndeletedEventArgs& args)
{
    m_reactions->OnDataSetUndeleted(sender, args);
}

void ZRenderSet::OnDataSourceDeleted(ZData::IDataSource& sender, ZData::ZDataSourceDeletedEventArgs& args)
{
    m_reactions->OnDataSourceDeleted(sender, args);
}

void ZRenderSet::OnDataSourceUndeleted(ZData::IDataSource& sender, ZData::ZDataSourceUndeletedEventArgs&)
{
    // The helper works from the sender alone, so the event's arguments end here.
    m_reactions->OnDataSourceUndeleted(sender);
}

void ZRenderSet::SubscribeIndependentAdded(ZData::IDataMeasurement* source, bool subscribe)
{
    m_reactions->SubscribeIndependentAdded(source, subscribe);
}

void ZRenderSet::SubscribeIndependent(ZData::IDataMeasurement* source, bool subscribe)
{
    m_reactions->SubscribeIndependent(source, subscribe);
}

ZData::IDataMeasurement* ZRenderSet::FindIndependentSource() const
{
    return m_reactions->FindIndependentSource();
}

void ZRenderSet::SetIndependentToken(const ZDataToken& token, bool updateAxis)
{
    m_reactions->SetIndependentToken(token, updateAxis);
}

void ZRenderSet::OnIndependentDataSetAdded(ZData::IDataMeasurement& sender,
                                           ZData::ZDataSetAddedEventArgs& args)
{
    m_reactions->OnIndependentDataSetAdded(sender, args);
}

void ZRenderSet::OnIndependentDataSetDeleted(ZData::IDataMeasurement& sender,
                                             ZData::ZDataSetDeletedEventArgs&)
{
    m_reactions->OnIndependentDataSetDeleted(sender);
}

void ZRenderSet::OnIndependentDataSetUndeleted(ZData::IDataMeasurement& sender,
                                               ZData::ZDataSetUndeletedEventArgs&)
{
    m_reactions->OnIndependentDataSetUndeleted(sender);
}

void ZRenderSet::ShowRenderersOfSource(const ZData::IDataSource* source, bool show)
{
    m_reactions->ShowRenderersOfSource(source, show);
}

void ZRenderSet::ShowLatestDataSet(const ZDataToken& token)
{
    m_reactions->ShowLatestDataSet(token);
}

void ZRenderSet::RendererCreated(ZTwoDimensionDataRender* renderer)
{
    m_reactions->RendererCreated(renderer);
}

bool ZRenderSet::RendererDataSetDeleted(ZTwoDimensionDataRender* renderer)
{
    return m_reactions->RendererDataSetDeleted(renderer);
}

void ZRenderSet::RendererDataSetUndeleted(ZTwoDimensionDataRender* renderer)
{
    m_reactions->RendererDataSetUndeleted(renderer);
}

bool ZRenderSet::ReleaseRenderer(ZTwoDimensionDataRender* renderer, const ZDataToken&)
{
    return m_reactions->ReleaseRenderer(renderer);
}

void ZRenderSet::RendererNotice(ZTwoDimensionDataRender* renderer, int kind)
{
    m_reactions->RendererNotice(renderer, kind);
}

void ZRenderSet::RendererCurveFitRequest(ZTwoDimensionDataRender* renderer, int a, int b, int c)
{
    m_reactions->RendererCurveFitRequest(renderer, a, b, c);
}

void ZRenderSet::RendererActiveChanged(ZTwoDimensionDataRender* renderer, bool active)
{
    m_reactions->RendererActiveChanged(renderer, active);
}

void ZRenderSet::RendererVisibilityChanged(ZTwoDimensionDataRender*, const ZDataToken& token, bool visible)
{
    // Only the token and the new state go on, so the reaction concerns the data set and not this
    // particular renderer.
    m_reactions->RendererVisibilityChanged(token, visible);
}

void ZRenderSet::RendererSourceTypeChanged(ZTwoDimensionDataRender* renderer, int oldCode,
                                           const ZDataToken& oldToken, int newCode,
                                           const ZDataToken& newToken)
{
    m_reactions->RendererSourceTypeChanged(renderer, oldCode, oldToken, newCode, newToken);
}

void ZRenderSet::RendererDataSetRenamed(ZTwoDimensionDataRender* renderer, const ZDataToken& token)
{
    m_reactions->RendererDataSetRenamed(renderer, token);
}

void ZRenderSet::RendererLockChanged(ZTwoDimensionDataRender*, const ZDataToken& token, bool locked)
{
    m_reactions->RendererLockChanged(token, locked);
}

bool ZRenderSet::AreCurveFitsShown()
{
    return m_reactions->AreCurveFitsShown();
}

void ZRenderSet::RendererCurveFitsChanged(ZTwoDimensionDataRender* renderer, ZCurveFitDisplayItem* item,
                                          bool removed)
{
    m_reactions->RendererCurveFitsChanged(renderer, item, removed);
}

void ZRenderSet::CurveFitItemActivated(ZCurveFitDisplayItem* item, bool activated)
{
    // The four curve-fit item notices from here on bypass m_reactions and go straight to the plot
    // area. The set adds itself as first argument, so that the area can tell its sets apart;
    // without an area the notice is dropped.
    if (IRenderSetOwner* owner = GetOwner())
        owner->OnRenderSetCurveFitItemActivated(this, item, activated);
}

void ZRenderSet::CurveFitItemCreated(ZCurveFitDisplayItem* item, bool created)
{
    if (IRenderSetOwner* owner = GetOwner())
        owner->OnRenderSetCurveFitItemCreated(this, item, created);
}

void ZRenderSet::CurveFitItemEnabledChanged(ZCurveFitDisplayItem* item, bool enabled)
{
    if (IRenderSetOwner* owner = GetOwner())
        owner->OnRenderSetCurveFitItemEnabledChanged(this, item, enabled);
}

void ZRenderSet::CurveFitItemDestroyed(ZCurveFitDisplayItem* item)
{
    if (IRenderSetOwner* owner = GetOwner())
        owner->OnRenderSetCurveFitItemDestroyed(this, item);
}

ZTwoDimensionDataRender* ZRenderSet::FindRendererForDataSetItem(const ZDataToken& measurement,
                                                                const ZAvailableDataSetListItem& item) const
{
    return m_reactions->FindRendererForDataSetItem(measurement, item);
}

ZTwoDimensionDataRender* ZRenderSet::FindOrCreateRendererForItem(const ZDataToken& measurementToken,
                                                                 const ZAvailableDataSetListItem& item,
                                                                 bool& created)
{
    return m_reactions->FindOrCreateRendererForItem(measurementToken, item, created);
}

void ZRenderSet::ShowDataSetItem(const ZAvailableDataSetListItem& item, bool show, bool undoable)
{
    m_reactions->ShowDataSetItem(item, show, undoable);
}

void ZRenderSet::LockDataSetItem(const ZAvailableDataSetListItem& item, bool lock, bool undoable)
{
    m_reactions->LockDataSetItem(item, lock, undoable);
}

QList<ZPhysicalQuantity> ZRenderSet::GetAnsweredRange(bool independent) const
{
    return m_scaling->GetAnsweredRange(independent);
}

bool ZRenderSet::GetAnsweredIndependentRange(double& minimum, double& maximum) const
{
    return m_scaling->GetAnsweredIndependentRange(minimum, maximum);
}

bool ZRenderSet::GetAnsweredDependentRange(double& minimum, double& maximum) const
{
    return m_scaling->GetAnsweredDependentRange(minimum, maximum);
}

bool ZRenderSet::GetMeasurementRange(ZLinearAxis* axis, const ZDataToken& fallback, double& minimum,
                                     double& maximum) const
{
    return m_scaling->GetMeasurementRange(axis, fallback, minimum, maximum);
}

// RequestDataRangesOnNewData does not come through here: it asks m_renderAggregator directly, and
// only if the plot area scales on new data.
void ZRenderSet::RequestDataRanges(int mode)
{
    m_scaling->RequestDataRanges(mode);
}

bool ZRenderSet::AddRendererMargins(bool applyIndependent, bool applyDependent, double& independentMinimum,
                                    double& independentMaximum, double& dependentMinimum,
                                    double& dependentMaximum) const
{
    return m_scaling->AddRendererMargins(applyIndependent, applyDependent, independentMinimum,
                                         independentMaximum, dependentMinimum, dependentMaximum);
}

bool ZRenderSet::GetDataExtents(QPointF& minimum, QPointF& maximum, bool& hasData) const
{
    return m_scaling->GetDataExtents(minimum, maximum, hasData);
}

void ZRenderSet::StoreDataExtentsInAxis()
{
    m_scaling->StoreDataExtentsInAxis();
}

void ZRenderSet::ScaleAxesToData(bool dependent, bool independent)
{
    m_scaling->ScaleAxesToData(dependent, independent);
}

void ZRenderSet::ScaleDependentAxisToData(bool dependent, bool independent)
{
    m_scaling->ScaleDependentAxisToData(dependent, independent);
}

void ZRenderSet::SetAxisRangesWithUndo(bool dependent, bool independent,
                                       const QList<double>& independentRange,
                                       const QList<double>& dependentRange)
{
    m_scaling->SetAxisRangesWithUndo(dependent, independent, independentRange, dependentRange);
}

bool ZRenderSet::FitLockedAxesToData(QPointF& minimum, QPointF& maximum, bool dependent, bool independent)
{
    return m_scaling->FitLockedAxesToData(minimum, maximum, dependent, independent);
}

bool ZRenderSet::AutoScaleDependentAxis(const QList<ZPhysicalQuantity>& independent,
                                        const QList<ZPhysicalQuantity>& dependent)
{
    return m_scaling->AutoScaleDependentAxis(independent, dependent);
}

bool ZRenderSet::GetOriginPosition(int& independentClass, double& independentF1, double& independentF2,
                                   int& dependentClass, double& dependentF1, double& dependentF2) const
{
    return m_scaling->GetOriginPosition(independentClass, independentF1, independentF2, dependentClass,
                                        dependentF1, dependentF2);
}

bool ZRenderSet::AlignDependentOrigin(int mode, double factorB, double factorC)
{
    return m_scaling->AlignDependentOrigin(mode, factorB, factorC);
}

void ZRenderSet::SetAxisRanges(int, double, double, int dependentMode, double dependentB, double dependentC,
                               const QPointF&, bool, bool dependent)
{
    // Of the nine arguments only the dependent mode, its two factors and the last flag have an
    // effect. The unnamed ones end here; the independent axis is the plot area's, not the set's.
    m_scaling->SetAxisRanges(dependentMode, dependentB, dependentC, dependent);
}

void ZRenderSet::OffsetRenderers(int axisChoice, int kind, double amount)
{
    m_scaling->OffsetRenderers(axisChoice, kind, amount);
}

void ZRenderSet::ApplyDependentOffset(double offset)
{
    m_scaling->ApplyDependentOffset(offset);
}

void ZRenderSet::ApplyIndependentOffset(double offset)
{
    m_scaling->ApplyIndependentOffset(offset);
}

void ZRenderSet::ApplySmoothingPointCount(int count)
{
    m_scaling->ApplySmoothingPointCount(count);
}

void ZRenderSet::SetDataSmoothingSpan(int count)
{
    m_scaling->SetDataSmoothingSpan(count);
}
