/*
 * Ties a group of two-dimensional renderers, their data tokens and one dependent axis to a plot
 * area. The set handles its own lifetime, its links to plot area, axis and aggregator, and the
 * creation of bundles and renderers; other work goes to helper objects that hold a reference back
 * to it. User requests go to m_requests, data source and renderer events to m_reactions, ranges to
 * m_scaling, while curve-fit item events travel up to the plot area. The plot area may be null, so
 * code that reads it here tests the pointer first and falls back or does nothing.
 */
#include "Render/RenderSets/ZRenderSet.h"

#include "Render/RenderSets/ZRenderSetBulkChanges.h"
#include "Render/RenderSets/ZRenderSetHandOver.h"
#include "Render/RenderSets/ZRenderSetLookups.h"
#include "Render/RenderSets/ZRenderSetMeasurements.h"
#include "Render/RenderSets/ZRenderSetPersistence.h"
#include "Render/RenderSets/ZRenderSetReactions.h"
#include "Render/RenderSets/ZRenderSetRequests.h"
#include "Render/RenderSets/ZRenderSetRoster.h"
#include "Render/RenderSets/ZRenderSetRunRenderers.h"
#include "Render/RenderSets/ZRenderSetScaling.h"

#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataBundles/IDataBundle2D.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Plot/ZDataSelectorGraphicsItem.h"
#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoStack.h"
#include "Render/Contracts/IRenderSetBundle.h"
#include "Render/Contracts/IRenderSetOwner.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSetAggregator.h"
#include "Render/RenderSets/ZRenderSetBundle.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderAggregator.h"

#include <QUndoCommand>
#include <algorithm>

namespace {

// Holds the highest id reached so far, shared by all sets of the process. It starts at 0 and is
// incremented before use, so the first set gets id 1. There is no lock around it, so sets have to
// be created on one thread.
int s_renderSetCounter = 0;

} // namespace

int ZRenderSet::GetInstanceCounter()
{
    return s_renderSetCounter;
}

void ZRenderSet::RaiseInstanceCounter(int id)
{
    // The counter can rise but never fall, so ids given out later stay above those already in use.
    // With the counter at 5, an id of 9 makes it 9 and the next set gets 10, while an id of 3
    // leaves it at 5. An id above kMaxRaisedInstanceCounter counts as that maximum, which keeps
    // one huge value from using up the range of int.
    s_renderSetCounter = std::max(s_renderSetCounter, std::min(id, kMaxRaisedInstanceCounter));
}

// Each helper receives a reference to a set that is still under construction, so a helper's
// constructor may store the reference but must not rely on members of the set that are initialised
// later.
ZRenderSet::ZRenderSet(ZPlotArea* plotArea, ZRenderSetAggregator* aggregator)
    : m_plotArea(plotArea), m_aggregator(aggregator), m_instanceId(++s_renderSetCounter),
      m_persistence(std::make_unique<ZRenderSetPersistence>(*this)),
      m_reactions(std::make_unique<ZRenderSetReactions>(*this)),
      m_scaling(std::make_unique<ZRenderSetScaling>(*this)),
      m_requests(std::make_unique<ZRenderSetRequests>(*this)),
      m_runRenderers(std::make_unique<ZRenderSetRunRenderers>(*this)),
      m_handOver(std::make_unique<ZRenderSetHandOver>(*this)),
      m_measurements(std::make_unique<ZRenderSetMeasurements>(*this)),
      m_roster(std::make_unique<ZRenderSetRoster>(*this)),
      m_bulkChanges(std::make_unique<ZRenderSetBulkChanges>(*this))
{
    // A set built without an aggregator has no render aggregator either, and
    // SetRenderSetAggregator does not create one afterwards. Code that uses m_renderAggregator
    // therefore has to expect null.
    if (aggregator)
        m_renderAggregator = std::make_unique<ZTwoDimensionDataRenderAggregator>(aggregator, this);
}

ZRenderSet::~ZRenderSet()
{
    // The loop ends only because StopWatchingDataSource takes the source out of m_watched.
    // Fetching the first entry anew on each pass avoids iterating over a list that shrinks
    // meanwhile. The helpers still exist here, since members are destroyed after the destructor
    // body.
    while (!m_watched.isEmpty())
        StopWatchingDataSource(m_watched.first());
    // Renderers go first because they were created with raw pointers to their bundle and to the
    // render aggregator. Deleting either of those earlier would leave living renderers with
    // dangling pointers.
    m_roster->DeleteAllRenderers();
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

// Attaches the set to a plot area, with three cases. From none to B, B hears of every token and
// the bundles get B's independent token. From A to B, A first hears of the removals and the
// bundles keep their input. From B to B, only the aggregator is brought up to date. Null merely
// drops the pointer: the old plot area is not told, and a later attachment counts as a first one.
void ZRenderSet::SetPlotArea(ZPlotArea* plotArea)
{
    if (!plotArea) {
        m_plotArea = nullptr;
        return;
    }
    // This runs before the early return below, so calling again with the same plot area still
    // picks up an aggregator that has changed.
    SetRenderSetAggregator(plotArea->GetRenderSetAggregator());
    ZPlotArea* previous = m_plotArea;
    const bool moved = previous && previous != plotArea;
    if (moved) {
        // The old plot area is told while m_plotArea still points to it, so a callback that asks
        // this set for its owner gets the plot area being left.
        for (const ZDataToken& token : m_dataTokens)
            previous->OnRenderSetTokenRemoved(this, token);
    }
    m_plotArea = plotArea;
    if (previous == plotArea)
        return;
    // The new pointer is already stored at this point, so a callback that asks this set for its
    // plot area or independent axis gets the new one.
    for (const ZDataToken& token : m_dataTokens)
        plotArea->OnRenderSetTokenAdded(this, token);
    for (int i = 0; i < m_active.size(); ++i) {
        ZTwoDimensionDataRender* renderer = m_active.at(i);
        renderer->setParentItem(plotArea->GetDataArea());
        // Only a first attachment fills input 0, the independent side, from the plot area. On a
        // move between plot areas the bundle's present input is left as it is.
        if (!moved) {
            if (auto* bundle = m_roster->BundleOf(renderer))
                bundle->SetInputToken(0, plotArea->GetIndependentDataToken());
        }
        // Visibility is applied again only to renderers flagged as shown, and only after the new
        // parent item is in place.
        if (renderer->showRenderer)
            renderer->ApplyRendererVisibility();
    }
    // The geometry is updated last, once every active renderer sits under the new data area.
    UpdateRendererGeometry();
}

void ZRenderSet::SetRenderSetAggregator(ZRenderSetAggregator* aggregator)
{
    if (aggregator == m_aggregator)
        return;
    m_aggregator = aggregator;
    // The render aggregator is kept and only given a new owner, because renderers created earlier
    // hold a raw pointer to it. Replacing the object would break them.
    if (m_renderAggregator)
        m_renderAggregator->SetOwner(aggregator);
}

// Keeps the link between set and axis consistent in both directions. A null axis only releases the
// present one, and passing the same axis again just confirms the ownership.
void ZRenderSet::SetDependentAxis(ZLinearAxis* axis)
{
    ZLinearAxis* previous = m_dependentAxis.data();
    // Ownership is cleared only if this set still has it. Another owner may have taken over the
    // axis in the meantime, and clearing it regardless would cut that owner off.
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
    m_bulkChanges->UpdateRendererGeometry();
}

int ZRenderSet::GetNewDataSetBehavior() const
{
    return m_plotArea ? m_plotArea->GetBehaviorWhenNewDataSetAdded() : ShowLatestOnly;
}

// Asks the render aggregator directly instead of going through m_scaling as RequestDataRanges
// does. A plot area whose auto-scaling behavior is 0 turns the request off.
void ZRenderSet::RequestDataRangesOnNewData()
{
    if (m_plotArea && m_plotArea->GetAutoScalingBehaviorWhenNewDataSetAdded() != 0 && m_renderAggregator)
        m_renderAggregator->RequestDataRanges(2);
}

// ---- undo -------------------------------------------------------------------------

void ZRenderSet::RunOrPush(QUndoCommand* command, bool undoable)
{
    // When not undoable, the command runs once and is freed here, leaving nothing on the undo
    // stack. Callers must therefore allocate it with new and not touch it after this call,
    // whichever branch is taken.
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
    // The token is reduced to its source-only form before the comparison, so two tokens that
    // differ only in the dropped part count as one and the second call returns false. New tokens
    // go to the end, which keeps the first one stable for GetFirstDataToken.
    const ZDataToken copy = token.SourceOnly();
    if (m_dataTokens.contains(copy))
        return false;
    m_dataTokens.append(copy);
    return true;
}

bool ZRenderSet::InsertDataTokenAndNotify(const ZDataToken& token)
{
    return m_measurements->InsertDataTokenAndNotify(token);
}

bool ZRenderSet::RemoveDataToken(const ZDataToken& token)
{
    return m_measurements->RemoveDataToken(token);
}

void ZRenderSet::RemoveDataTokenAndNotify(const ZDataToken& token)
{
    m_measurements->RemoveDataTokenAndNotify(token);
}

void ZRenderSet::ClearDataTokens()
{
    m_measurements->ClearDataTokens();
}

QList<ZDataToken> ZRenderSet::TakeDataTokens()
{
    // The copy has to be made before the clearing, which would otherwise leave nothing to return.
    const QList<ZDataToken> tokens = m_dataTokens;
    ClearDataTokens();
    return tokens;
}

void ZRenderSet::SetDataTokens(const QList<ZDataToken>& tokens)
{
    m_measurements->SetDataTokens(tokens);
}

bool ZRenderSet::ContainsToken(const ZDataToken& token) const
{
    return m_measurements->ContainsToken(token);
}

ZDataToken ZRenderSet::GetFirstDataToken() const
{
    // The first token stands for the whole set: it supplies the dependent axis label and is the
    // measurement replaced when a request names none. An empty set answers with the default token,
    // so callers get a valid object but not a real measurement.
    return m_dataTokens.isEmpty() ? ZDataToken::DefaultToken() : m_dataTokens.first();
}

// Adds to the ids already in the set and returns the number of tokens, not of new ids. With three
// tokens of which two share an id, at most two ids are added but 3 is returned.
int ZRenderSet::CollectDataSourceIds(QSet<QUuid>& ids) const
{
    for (const ZDataToken& token : m_dataTokens)
        ids.insert(token.GetEUID());
    return m_dataTokens.size();
}

void ZRenderSet::UpdateDependentAxisLabel()
{
    m_measurements->UpdateDependentAxisLabel();
}

void ZRenderSet::AddDataTokenSimple(const ZDataToken& token, bool createRenderers)
{
    // The empty list is ignored because the filter flag before it is false; the last argument
    // makes the addition undoable.
    AddDataToken(token, createRenderers, false, ZAvailableDataSetList(), true);
}

void ZRenderSet::AddDataToken(const ZDataToken& token, bool createRenderers, bool useFilter,
                              const ZAvailableDataSetList& filter, bool undoable)
{
    m_measurements->AddDataToken(token, createRenderers, useFilter, filter, undoable);
}

void ZRenderSet::AddRenderersForToken(const ZDataToken& token, bool useFilter,
                                      const ZAvailableDataSetList& filter)
{
    m_runRenderers->AddRenderersForToken(token, useFilter, filter);
}

// Asks the repository for a bundle on behalf of this set and wraps it. The result is null when
// there is no repository, when it creates nothing, or when the bundle is not two-dimensional, so
// callers must check it.
std::unique_ptr<IRenderSetBundle> ZRenderSet::NewDataBundle()
{
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!repository)
        return nullptr;
    ZData::IDataBundle* created = repository->CreateDataBundle2D(this);
    auto* bundle = dynamic_cast<ZData::IDataBundle2D*>(created);
    // The cast yields null both for a missing bundle and for one of another kind. In the second
    // case the bundle exists and has to go back to the repository, or it would leak.
    if (!bundle) {
        if (created)
            repository->DeleteDataBundle(created);
        return nullptr;
    }
    return std::make_unique<ZRenderSetBundle>(bundle);
}

std::unique_ptr<IRenderSetBundle> ZRenderSet::CreateDataBundle()
{
    return m_runRenderers->CreateDataBundle();
}

ZTwoDimensionDataRender* ZRenderSet::AddRendererForToken(const ZDataToken& token, bool flag)
{
    return m_runRenderers->AddRendererForToken(token, flag);
}

// Builds a renderer that reports to this set, but does not enter it in the set's list of active
// renderers; that is left to the caller. A null bundle is accepted and gives a renderer without
// data. With keepProperties the defaults for new renderers are not applied, and the last argument
// has no effect.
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

void ZRenderSet::ApplyNewRendererProperties(ZTwoDimensionDataRender& renderer, const IRenderSetBundle* bundle,
                                            ZPlotArea* plotArea) const
{
    // The call goes to a static function, so the set contributes nothing of its own beyond the
    // three arguments.
    ZRenderSetRunRenderers::ApplyNewRendererProperties(renderer, bundle, plotArea);
}

// ---- the user's requests ----------------------------------------------------------

QString ZRenderSet::GetRemovalText(const ZDataToken& token) const
{
    return m_requests->GetRemovalText(token);
}

QString ZRenderSet::GetAddingText(const ZDataToken& token) const
{
    return m_requests->GetAddingText(token);
}

void ZRenderSet::UserRequestRemoveMeasurement(ZLinearAxis*, const ZDataToken& token)
{
    m_requests->RemoveMeasurement(token);
}

void ZRenderSet::AddDataSet(const ZDataToken& token)
{
    m_requests->AddDataSet(token);
}

void ZRenderSet::UserRequestDependentMeasurementChange(const ZDataToken& newToken, bool keepOthers)
{
    // Without a named measurement the first token is taken as the one to replace; in an empty set
    // that is the default token.
    m_requests->ChangeDependentMeasurement(newToken, GetFirstDataToken(), keepOthers);
}

void ZRenderSet::UserRequestDependentMeasurementChange(const ZDataToken& newToken, const ZDataToken& current,
                                                       bool keepOthers)
{
    m_requests->ChangeDependentMeasurement(newToken, current, keepOthers);
}

void ZRenderSet::UserRequestMeasurementChange(ZLinearAxis*, const ZDataToken& newToken,
                                              const ZDataToken& current)
{
    // Differs from ReplaceMeasurement below only in the last argument: false here means the other
    // measurements are not kept, true there means they are. The axis is ignored in both.
    m_requests->ChangeDependentMeasurement(newToken, current, false);
}

void ZRenderSet::ReplaceMeasurement(ZLinearAxis*, const ZDataToken& newToken, const ZDataToken& current)
{
    m_requests->ChangeDependentMeasurement(newToken, current, true);
}

void ZRenderSet::UserRequestUnitChange(ZLinearAxis*, int unitType)
{
    m_requests->ChangeUnit(unitType);
}

void ZRenderSet::UserRequestIndependentMeasurementChange(const ZDataToken& newToken,
                                                         const ZDataToken& replaced)
{
    m_requests->ChangeIndependentMeasurement(newToken, replaced);
}

void ZRenderSet::UserRequestAdapterChange(const ZDataAdapterDescriptor& descriptor)
{
    m_requests->ChangeAdapter(descriptor);
}

void ZRenderSet::UserRequestAdapterChange(ZLinearAxis*, const ZDataAdapterDescriptor& descriptor)
{
    m_requests->ChangeAdapterFromAxis(descriptor);
}

QString ZRenderSet::GetQuickCalcName(const ZDataAdapterDescriptor& descriptor) const
{
    return m_requests->GetQuickCalcName(descriptor);
}

void ZRenderSet::ReplaceAddedMeasurement(ZLinearAxis* axis, const ZDataToken& addToken,
                                         const ZDataToken& removeToken, bool)
{
    m_requests->ReplaceAddedMeasurement(axis, addToken, removeToken);
}

// ---- units ------------------------------------------------------------------------

void ZRenderSet::SetDependentUnitType(int unitType)
{
    m_bulkChanges->SetDependentUnitType(unitType);
}

void ZRenderSet::SetIndependentUnitType(int unitType)
{
    m_bulkChanges->SetIndependentUnitType(unitType);
}

int ZRenderSet::GetDependentUnitType() const
{
    ZLinearAxis* axis = GetDependentAxis();
    // Without an axis the unit type is 0, so GetDependentUnitName then looks up the name of unit
    // type 0 instead of reporting a missing axis.
    return axis ? axis->GetUnitType() : 0;
}

QString ZRenderSet::GetDependentUnitName() const
{
    return ZHWResourceInfo::Instance()->GetUnitName(GetDependentUnitType());
}

// Takes the name from the first token, and uses the axis only to decide whether there is a label
// at all. GetDependentAxisName instead reads the text that the axis selector holds, so the two can
// differ.
QString ZRenderSet::GetDependentAxisLabel() const
{
    if (!GetDependentAxis())
        return GetUIText(DependentAxisNotAvailable);
    return ZRenderSetLookups::MeasurementName(GetFirstDataToken());
}

QString ZRenderSet::GetDependentAxisName() const
{
    ZLinearAxis* axis = GetDependentAxis();
    // A missing axis, a missing selector and a selector of another class all end up as null here,
    // so one test covers the three cases.
    auto* label = axis ? qobject_cast<ZDataSelectorGraphicsItem*>(axis->GetDataSelector()) : nullptr;
    if (!label)
        return GetUIText(DependentAxisNotAvailable);
    return label->GetLabelText();
}

int ZRenderSet::NotifyActiveRenderersA()
{
    return m_bulkChanges->NotifyActiveRenderersA();
}

int ZRenderSet::NotifyActiveRenderersB()
{
    return m_bulkChanges->NotifyActiveRenderersB();
}

void ZRenderSet::RelayRendererNoticeB(ZTwoDimensionDataRender* renderer, bool pressed, bool control,
                                      bool shift)
{
    // The press is only passed on, with this set added as the sender. Without a plot area it is
    // dropped.
    if (m_plotArea)
        m_plotArea->OnRenderSetRendererPressed(this, renderer, pressed, control, shift);
}

void ZRenderSet::ApplyAdapterDescriptor(int input, const ZDataAdapterDescriptor& descriptor)
{
    m_bulkChanges->ApplyAdapterDescriptor(input, descriptor);
}

bool ZRenderSet::GetAdapterDescriptor(int input, int type, ZDataAdapterDescriptor& descriptor) const
{
    return m_bulkChanges->GetAdapterDescriptor(input, type, descriptor);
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
    m_requests->SetShowAreaUnderCurve(show);
}

void ZRenderSet::SetStatisticsDisplay(bool show, const QList<int>& choices, bool undoable)
{
    m_requests->SetStatisticsDisplay(show, choices, undoable);
}

void ZRenderSet::SetRendererFont(const QFont& font)
{
    m_bulkChanges->SetRendererFont(font);
}

// The flag is stored in the plot area's renderer defaults, not in this set, so it reaches beyond
// the set it was called on. The first argument is ignored.
void ZRenderSet::SetPlotShowCurveFits(int, bool show)
{
    if (m_plotArea)
        m_plotArea->GetRendererDefaults().SetShowCurveFits(show);
}

void ZRenderSet::AddCurveFit(const RendererList& renderers, int fitType, bool option)
{
    m_bulkChanges->AddCurveFit(renderers, fitType, option);
}

void ZRenderSet::RemoveCurveFit(const RendererList& renderers, int fitType, bool)
{
    m_bulkChanges->RemoveCurveFit(renderers, fitType);
}

void ZRenderSet::SetCurveFitVisibility(const RendererList& renderers, bool show)
{
    m_bulkChanges->SetCurveFitVisibility(renderers, show);
}

void ZRenderSet::RequestCurveFitChange(int fitType, bool add, bool option)
{
    m_requests->RequestCurveFitChange(fitType, add, option);
}

void ZRenderSet::RequestCurveFitVisibility(bool show)
{
    m_requests->RequestCurveFitVisibility(show);
}

// ---- renderers --------------------------------------------------------------------

void ZRenderSet::SetRendererVisibility(const ZDataToken& token, bool show, bool undoable)
{
    m_requests->SetRendererVisibility(token, show, undoable);
}

int ZRenderSet::CountShownRenderers()
{
    return m_roster->CountShownRenderers();
}

void ZRenderSet::SaveStatesAndHideRenderers(bool refresh)
{
    m_bulkChanges->SaveStatesAndHideRenderers(refresh);
}

void ZRenderSet::SaveStatesAndHideUnlockedRenderers(bool refresh)
{
    m_bulkChanges->SaveStatesAndHideUnlockedRenderers(refresh);
}

// ---- reactions ------------------------------------------------------------------

void ZRenderSet::DisableReactions()
{
    m_bulkChanges->DisableReactions();
}

void ZRenderSet::EnableReactions()
{
    m_bulkChanges->EnableReactions();
}

// ---- ILinearAxisOwner --------------------------------------------------------------

bool ZRenderSet::IsAutoScalingAllowed(ZLinearAxis*)
{
    // The plot area is asked with a null axis, so the answer does not depend on the axis passed
    // in. A set without a plot area never allows auto scaling.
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
    m_reactions->OnDataSourceUndeleted(sender);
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
    // Only the token and the new state are passed on, so the reaction cannot tell which renderer
    // sent the notice. RendererLockChanged works the same way.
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

// Curve-fit item events bypass m_reactions and go straight to the owner, with this set added as
// the sender. This and the three relays below drop the event when there is no plot area.
void ZRenderSet::CurveFitItemActivated(ZCurveFitDisplayItem* item, bool activated)
{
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
    // Only the pointer is handed on and the item itself is not read here, which matters because
    // the notice concerns an item that is going away.
    if (IRenderSetOwner* owner = GetOwner())
        owner->OnRenderSetCurveFitItemDestroyed(this, item);
}

ZTwoDimensionDataRender* ZRenderSet::FindRendererForDataSetItem(const ZDataToken& measurement,
                                                                const ZAvailableDataSetListItem& item) const
{
    return m_reactions->FindRendererForDataSetItem(measurement, item);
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

bool ZRenderSet::GetMeasurementRange(ZLinearAxis* axis, const ZDataToken& fallback, double& minimum,
                                     double& maximum) const
{
    return m_scaling->GetMeasurementRange(axis, fallback, minimum, maximum);
}

void ZRenderSet::RequestDataRanges(int mode)
{
    m_scaling->RequestDataRanges(mode);
}

bool ZRenderSet::GetDataExtents(QPointF& minimum, QPointF& maximum, bool& hasData) const
{
    return m_scaling->GetDataExtents(minimum, maximum, hasData);
}

bool ZRenderSet::AutoScaleDependentAxis(const QList<ZPhysicalQuantity>& independent,
                                        const QList<ZPhysicalQuantity>& dependent)
{
    return m_scaling->AutoScaleDependentAxis(independent, dependent);
}

void ZRenderSet::SetAxisRanges(int, double, double, int dependentMode, double dependentB, double dependentC,
                               const QPointF&, bool, bool dependent)
{
    // Of the nine arguments only four are used: the dependent mode, its two values and the final
    // flag. The values for the independent axis, the point and the first flag are ignored, so this
    // call cannot change the independent range.
    m_scaling->SetAxisRanges(dependentMode, dependentB, dependentC, dependent);
}

void ZRenderSet::OffsetRenderers(int axisChoice, int kind, double amount)
{
    m_scaling->OffsetRenderers(axisChoice, kind, amount);
}

void ZRenderSet::SetDataSmoothingSpan(int count)
{
    m_scaling->SetDataSmoothingSpan(count);
}
