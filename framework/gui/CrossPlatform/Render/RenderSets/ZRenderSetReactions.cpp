// The render set following the data store (its watched sources, the plot's
// independent source) and the run menus' show, hide and lock requests.

#include "Render/RenderSets/ZRenderSetReactions.h"
#include "Render/RenderSets/ZRenderSetLookups.h"
#include "Render/RenderSets/ZRenderSetRoster.h"

#include "Render/RenderSets/ZRenderSet.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoStack.h"
#include "Render/Contracts/IRenderSetBundle.h"
#include "Render/Contracts/IRenderSetOwner.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "Render/UndoCommands/ZRedoUndoBasicPropertyChange.h"
#include "Render/UndoCommands/ZRedoUndoRendererVisibilityChange.h"
#include "Render/UndoCommands/ZRenderSetRedoUndoAddOrRemoveRenderer.h"

#include <QUndoCommand>
#include <memory>
#include <vector>

namespace {

// Data groups of new data sets the set shows itself.
bool IsRunGroup(int group)
{
    // Narrower than the groups ListShownDataSets keeps: new data sets of groups 10 and 11 are
    // passed to the owner by OnDataSetAdded, although a listing of the measurement includes them.
    return group == 1 || group == 2 || group == 3 || group == 7;
}
// Shown by the set like the run groups, but under ShowLatestOnly it hides the earlier renderers in
// a different way.
constexpr int kSnapshotLikeGroup = 12;
// Dropped without a renderer or a notice, provided the owner accepts new data sets.
constexpr int kIgnoredGroup = 1536;

ZDataToken TokenOfDataSet(const ZData::IDataSource& source, const QUuid& dataSetId)
{
    ZDataToken token = source.GetDataToken();
    token.SetDataSetID(dataSetId);
    return token;
}

} // namespace

// ---- watching sources --------------------------------------------------------------

void ZRenderSetReactions::WatchDataSource(ZData::IDataMeasurement* source)
{
    // Listed once: the delegates subscribe once, and one stop must end the watch.
    if (!source || m_set.m_watched.contains(source))
        return;
    // This entry is the record that the handlers are in place; StopWatchingDataSource removes
    // handlers only when it finds it.
    m_set.m_watched.append(source);
    // The delegates are bound to the set, not to this helper. Each handler added here has its
    // counterpart in StopWatchingDataSource, so a new event must be entered in both.
    source->DataSetAdded.AddHandler(MakeDelegate(&m_set, &ZRenderSet::OnDataSetAdded));
    source->DataSetDeleted.AddHandler(MakeDelegate(&m_set, &ZRenderSet::OnDataSetDeleted));
    source->DataSetUndeleted.AddHandler(MakeDelegate(&m_set, &ZRenderSet::OnDataSetUndeleted));
    source->DataSourceDeleted.AddHandler(MakeDelegate(&m_set, &ZRenderSet::OnDataSourceDeleted));
    source->DataSourceUndeleted.AddHandler(MakeDelegate(&m_set, &ZRenderSet::OnDataSourceUndeleted));
}

void ZRenderSetReactions::StopWatchingDataSource(ZData::IDataMeasurement* source)
{
    // The test and the removal are one step: a source that is not listed ends here, and a second
    // stop for the same source does nothing.
    if (!source || !m_set.m_watched.removeOne(source))
        return;
    source->DataSetAdded.RemoveHandler(MakeDelegate(&m_set, &ZRenderSet::OnDataSetAdded));
    source->DataSetDeleted.RemoveHandler(MakeDelegate(&m_set, &ZRenderSet::OnDataSetDeleted));
    source->DataSetUndeleted.RemoveHandler(MakeDelegate(&m_set, &ZRenderSet::OnDataSetUndeleted));
    source->DataSourceDeleted.RemoveHandler(MakeDelegate(&m_set, &ZRenderSet::OnDataSourceDeleted));
    source->DataSourceUndeleted.RemoveHandler(MakeDelegate(&m_set, &ZRenderSet::OnDataSourceUndeleted));
}

void ZRenderSetReactions::WatchTokenSources()
{
    // Can be called again after tokens were added, because WatchDataSource ignores sources it
    // already lists as well as the null of an unknown one.
    for (const ZDataToken& token : m_set.m_dataTokens) {
        if (!token.GetEUID().isNull())
            WatchDataSource(ZRenderSetLookups::FindMeasurement(token));
    }
}

// ---- a watched source's events ----------------------------------------------------

void ZRenderSetReactions::OnDataSetAdded(ZData::IDataMeasurement& sender, ZData::ZDataSetAddedEventArgs& args)
{
    // Both conditions are needed: with reactions off the set leaves new data alone, and without a
    // plot area there is nothing to draw in.
    if (!m_set.m_reactionsEnabled || !m_set.m_plotArea)
        return;
    IRenderSetOwner* owner = m_set.GetOwner();
    // The owner's refusal is asked before the group is looked at, so a refusing owner hears of
    // every new data set, group 1536 included.
    if (!owner->AcceptsNewDataSets(&m_set)) {
        owner->OnRenderSetNewDataSet(&m_set, sender, args);
        return;
    }
    const int group = args.GetDataGroup();
    if (group == kIgnoredGroup)
        return;
    // Groups 1 and 12, for example, go on to get a renderer here, while group 8 is handed to the
    // owner and the set does nothing more with it.
    if (!IsRunGroup(group) && group != kSnapshotLikeGroup) {
        owner->OnRenderSetNewDataSet(&m_set, sender, args);
        return;
    }
    const ZDataToken token = TokenOfDataSet(sender, args.GetDataSetID());
    // Everything already shown is hidden before the new renderer is made, so the new one is not
    // caught by the hiding. The owner is told when this switch begins and when it ends, with the
    // hiding in between.
    if (m_set.GetNewDataSetBehavior() == ZRenderSet::ShowLatestOnly) {
        owner->OnRenderSetRunSwitch(&m_set, true);
        // Group 12 hides across the whole set. A run of the other groups replaces only the active
        // runs of its own measurement; those of other measurements stay as they are, and locked
        // ones stay in view.
        if (group == kSnapshotLikeGroup)
            m_set.SaveStatesAndHideUnlockedRenderers(false);
        else
            ShowRenderersOfSource(&sender, false);
        owner->OnRenderSetRunSwitch(&m_set, false);
        // Sent only under ShowLatestOnly, and before the renderer for the token exists.
        m_set.m_plotArea->NotifyOwnerDataSetAdded(token);
    }
    m_set.AddRendererForToken(token, true);
    // A plot that scales on new data sets fits its axes to the new run too.
    m_set.RequestDataRangesOnNewData();
}

void ZRenderSetReactions::OnDataSetDeleted(ZData::IDataMeasurement& sender,
                                           ZData::ZDataSetDeletedEventArgs& args)
{
    // The set only passes the news on. Its lists change when the renderer itself reports the loss
    // through RendererDataSetDeleted.
    if (IRenderSetOwner* owner = m_set.GetOwner())
        owner->OnRenderSetDataSetDeleted(&m_set, TokenOfDataSet(sender, args.GetDataSetID()),
                                         args.GetCanUndelete());
}

void ZRenderSetReactions::OnDataSetUndeleted(ZData::IDataMeasurement& sender,
                                             ZData::ZDataSetUndeletedEventArgs& args)
{
    if (IRenderSetOwner* owner = m_set.GetOwner())
        owner->OnRenderSetDataSetUndeleted(&m_set, TokenOfDataSet(sender, args.GetDataSetID()));
}

void ZRenderSetReactions::OnDataSourceDeleted(ZData::IDataSource& sender,
                                              ZData::ZDataSourceDeletedEventArgs& args)
{
    // Held by value, because it is still needed for the owner's notice after the tokens and
    // renderers have been removed.
    const ZDataToken token = sender.GetDataToken();
    if (args.GetCanUndelete()) {
        // The source may come back: the set forgets its measurement but keeps
        // watching it, or it would never hear of the undelete.
        for (int i = m_set.m_dataTokens.size() - 1; i >= 0; --i) {
            // Taken straight out of the list: RemoveDataToken would stop watching the source as
            // well.
            if (ZRenderSetLookups::TokensMatch(m_set.m_dataTokens.at(i), token))
                m_set.m_dataTokens.removeAt(i);
        }
    } else {
        // Stopped through the sender at hand, since RemoveDataToken finds the source by a
        // repository lookup, which gives null for one no longer known. If the lookup does succeed,
        // the second stop finds nothing listed. A sender that is no measurement casts to null,
        // which is ignored.
        StopWatchingDataSource(dynamic_cast<ZData::IDataMeasurement*>(&sender));
        m_set.RemoveDataTokenAndNotify(token);
        m_set.Roster().RemoveRenderersForToken(token);
        // Renderers already set aside or filed for this source go with it.
        for (ZRenderSet::RendererList* list : {&m_set.m_setAside, &m_set.m_deletedData}) {
            // Backwards, because takeAt moves the later entries down by one.
            for (int i = list->size() - 1; i >= 0; --i) {
                // The renderer is taken off its list before it is deleted, so the list does not
                // hold a dangling pointer at any moment. The source's token is the wanted side, so
                // all runs of the source match.
                if (ZRenderSetLookups::TokensMatch(token, list->at(i)->GetToken()))
                    m_set.m_roster->DeleteRenderer(list->takeAt(i));
            }
        }
    }
    // The path that allows an undelete took its tokens out directly, so the axis may still show
    // the measurement that just went.
    m_set.UpdateDependentAxisLabel();
    if (IRenderSetOwner* owner = m_set.GetOwner())
        owner->OnRenderSetSourceDeleted(&m_set, &sender, token);
}

void ZRenderSetReactions::OnDataSourceUndeleted(ZData::IDataSource& sender)
{
    const ZDataToken token = sender.GetDataToken();
    // Only the token has to come back: the watch was kept on the path that allows an undelete,
    // which is how this event reached the set.
    m_set.InsertDataToken(token);
    m_set.UpdateDependentAxisLabel();
    if (IRenderSetOwner* owner = m_set.GetOwner())
        owner->OnRenderSetSourceUndeleted(&m_set, &sender, token);
}

// ---- the independent measurement ----------------------------------------------------

void ZRenderSetReactions::SubscribeIndependentAdded(ZData::IDataMeasurement* source, bool subscribe)
{
    // Kept apart from the other two subscriptions because it is switched on and off by itself
    // while the source stays the independent one. A null source is ignored.
    if (source)
        SetSubscribed(source->DataSetAdded, MakeDelegate(&m_set, &ZRenderSet::OnIndependentDataSetAdded),
                      subscribe);
}

void ZRenderSetReactions::SubscribeIndependent(ZData::IDataMeasurement* source, bool subscribe)
{
    // Lets callers pass the result of FindMeasurement unchecked, for instance when the previous
    // token was null.
    if (!source)
        return;
    SubscribeIndependentAdded(source, subscribe);
    SetSubscribed(source->DataSetDeleted, MakeDelegate(&m_set, &ZRenderSet::OnIndependentDataSetDeleted),
                  subscribe);
    SetSubscribed(source->DataSetUndeleted, MakeDelegate(&m_set, &ZRenderSet::OnIndependentDataSetUndeleted),
                  subscribe);
}

ZData::IDataMeasurement* ZRenderSetReactions::FindIndependentSource() const
{
    // The plot area's token wins; the set's own counts only while the set has no plot area.
    return ZRenderSetLookups::FindMeasurement(m_set.m_plotArea ? m_set.m_plotArea->GetIndependentDataToken()
                                                  : m_set.m_independentToken);
}

void ZRenderSetReactions::SetIndependentToken(const ZDataToken& token, bool updateAxis)
{
    // The old sources are let go first, while the old tokens can still be read: the set's own is
    // overwritten further down, and after that its former source could not be found from it.
    if (m_set.m_plotArea)
        SubscribeIndependent(ZRenderSetLookups::FindMeasurement(m_set.m_plotArea->GetIndependentDataToken()), false);
    // The set's own subscriptions follow its own token too.
    SubscribeIndependent(ZRenderSetLookups::FindMeasurement(m_set.m_independentToken), false);
    bool fromNewSource = false;
    for (int i = 0; i < m_set.m_active.size(); ++i) {
        ZTwoDimensionDataRender* renderer = m_set.m_active.at(i);
        // Input 0 of a bundle carries the independent data. Renderers without a bundle are skipped
        // here but still take part in the source check that follows.
        if (IRenderSetBundle* bundle = m_set.m_roster->BundleOf(renderer))
            bundle->SetInputToken(0, token);
        // The id test on the given token keeps two null ids from counting as the same source.
        if (!token.GetEUID().isNull() && renderer->GetToken().GetEUID() == token.GetEUID())
            fromNewSource = true;
    }
    // No independent subscription is made when an active renderer draws data of this very source.
    // If the new independent source is S and a renderer shows {S, run 3}, the flag is set and the
    // set stays unsubscribed. A null token finds no source, so nothing is subscribed for it
    // either.
    if (!fromNewSource)
        SubscribeIndependent(ZRenderSetLookups::FindMeasurement(token), true);
    m_set.m_independentToken = token;
    // Without updateAxis the axis keeps its present label.
    if (updateAxis) {
        if (ZLinearAxis* axis = m_set.GetIndependentAxis())
            axis->SetMeasurement(token);
    }
}

void ZRenderSetReactions::OnIndependentDataSetAdded(ZData::IDataMeasurement& sender,
                                                    ZData::ZDataSetAddedEventArgs& args)
{
    // Returning here leaves the subscription in place, so a later data set can still be picked up.
    if (!m_set.m_reactionsEnabled || !m_set.m_plotArea)
        return;
    const ZDataToken newToken = TokenOfDataSet(sender, args.GetDataSetID());
    for (int i = 0; i < m_set.m_active.size(); ++i) {
        IRenderSetBundle* bundle = m_set.m_roster->BundleOf(m_set.m_active.at(i));
        if (!bundle)
            continue;
        const ZDataToken input = bundle->GetInputToken(0);
        // Only an input that names the source but no run yet is narrowed. {S, no run} becomes {S,
        // run 1}; when run 2 arrives, that input already names a run and is left alone.
        if (input.GetEUID() == sender.GetEUID() && input.GetDataSetID().isNull())
            bundle->SetInputToken(0, newToken);
    }
    // One new data set is enough, so the added event is given up after it.
    // OnIndependentDataSetDeleted takes it up again when the source loses a data set.
    SubscribeIndependentAdded(&sender, false);
}

void ZRenderSetReactions::OnIndependentDataSetDeleted(ZData::IDataMeasurement& sender)
{
    if (m_set.m_active.isEmpty())
        return;
    // The first active renderer stands for the rest, as SetIndependentToken writes the same input
    // 0 into the bundle of each active renderer that has one.
    IRenderSetBundle* bundle = m_set.m_roster->BundleOf(m_set.m_active.first());
    // Listens for added data sets again, so that a replacement for the deleted one is noticed.
    if (bundle && bundle->GetInputToken(0).GetEUID() == sender.GetEUID())
        SubscribeIndependentAdded(&sender, true);
}

void ZRenderSetReactions::OnIndependentDataSetUndeleted(ZData::IDataMeasurement& sender)
{
    // Undoes what the deletion switched on: with the data set back, no replacement is awaited.
    SubscribeIndependentAdded(&sender, false);
}

// ---- showing by source ------------------------------------------------------------

void ZRenderSetReactions::ShowRenderersOfSource(const ZData::IDataSource* source, bool show)
{
    // A null source skips only the active renderers; the set-aside ones below are still dealt
    // with.
    if (source) {
        for (int i = 0; i < m_set.m_active.size(); ++i) {
            ZTwoDimensionDataRender* renderer = m_set.m_active.at(i);
            // Renderers already in the requested state are skipped so that they are not set again,
            // and a locked renderer keeps its state whether showing or hiding is asked for.
            if (renderer->GetToken().GetEUID() == source->GetEUID() && renderer->showRenderer != show &&
                !renderer->lockRenderer)
                renderer->SetShowRenderer(show);
        }
    }
    // Set-aside renderers have lost their data set, so they are hidden whatever the show argument
    // says and whichever source they belong to.
    for (int i = 0; i < m_set.m_setAside.size(); ++i) {
        if (m_set.m_setAside.at(i)->showRenderer)
            m_set.m_setAside.at(i)->SetShowRenderer(false);
    }
}

void ZRenderSetReactions::ShowLatestDataSet(const ZDataToken& token)
{
    ZData::IDataMeasurement* measurement = ZRenderSetLookups::FindMeasurement(token);
    // Leaves before anything is hidden, so an unknown measurement or a single-value source keeps
    // its renderers as they are.
    if (!measurement || dynamic_cast<ZData::ISingleValueDataSource*>(measurement))
        return;
    // Clears the view first, and the latest run is then shown on its own beside any locked ones.
    // If the measurement has no run left to show, the unlocked ones stay hidden.
    ShowRenderersOfSource(measurement, false);
    const QList<ZData::IDataInfo*> dataSets = ZRenderSetLookups::ListShownDataSets(*measurement);
    if (dataSets.isEmpty())
        return;
    // Latest means last in the source's order; no dates are compared. From runs 1, 2, 3 with 3
    // deleted, the list ends in run 2 and that one is shown.
    const ZDataToken latest = ZRenderSetLookups::DataSetToken(*measurement, *dataSets.last());
    ZTwoDimensionDataRender* renderer = m_set.Roster().FindRendererForToken(latest);
    if (!renderer)
        renderer = m_set.AddRendererForToken(latest, false);
    // An existing renderer for the latest run may just have been hidden by the call above, so it
    // is switched back on here.
    if (renderer && !renderer->showRenderer)
        renderer->SetShowRenderer(true);
}

// ---- renderer notices ------------------------------------------------------------------

void ZRenderSetReactions::RendererCreated(ZTwoDimensionDataRender* renderer)
{
    // With reactions off the renderer is not registered here and its maker has to do it, as
    // ZRenderSetPersistence::Load does.
    if (!m_set.m_reactionsEnabled)
        return;
    // Registered before the owner is told, so the set already knows the renderer when the owner
    // responds.
    m_set.Roster().RegisterRenderer(renderer);
    if (IRenderSetOwner* owner = m_set.GetOwner())
        owner->OnRenderSetRendererCreated(&m_set, renderer);
}

bool ZRenderSetReactions::RendererDataSetDeleted(ZTwoDimensionDataRender* renderer)
{
    // False tells the caller that the set did nothing with the renderer and that it is still in
    // the list it was in.
    if (!m_set.m_reactionsEnabled)
        return false;
    // A renderer already set aside stays there, owned by the set: dropping it
    // would leave it (and any curve fit an undo step keeps aside in it) with
    // no holder, and its data set's return would never reach the set.
    if (m_set.m_active.removeAll(renderer) > 0)
        m_set.m_setAside.append(renderer);
    // A replacement run comes into view only if the lost one has its saved state as shown; losing
    // a hidden run leaves the plot alone. By now the renderer is out of the active list, so
    // ShowLatestDataSet treats it as set aside.
    if (renderer->savedShowState && m_set.GetNewDataSetBehavior() == ZRenderSet::ShowLatestOnly)
        ShowLatestDataSet(renderer->GetToken());
    if (IRenderSetOwner* owner = m_set.GetOwner())
        owner->OnRenderSetRendererRemoved(&m_set, renderer, true);
    // True means the notice was handled, also for a renderer that was set aside before and did not
    // move.
    return true;
}

void ZRenderSetReactions::RendererDataSetUndeleted(ZTwoDimensionDataRender* renderer)
{
    // Under ShowLatestOnly a returning run that is to be shown takes the place of the run that
    // stood in for it. A run saved as hidden displaces nothing.
    if (renderer->savedShowState && m_set.GetNewDataSetBehavior() == ZRenderSet::ShowLatestOnly) {
        // Narrowed to the measurement so that the match covers all of its runs and not just the
        // returning one.
        const ZDataToken measurement = renderer->GetToken().SourceOnly();
        for (int i = 0; i < m_set.m_active.size(); ++i) {
            ZTwoDimensionDataRender* other = m_set.m_active.at(i);
            if (other == renderer || !other->showRenderer || other->lockRenderer ||
                !ZRenderSetLookups::TokensMatch(measurement, other->GetToken()))
                continue;
            // Run at once without an undo step, since it follows from the data store and not from
            // a user's edit of the plot.
            m_set.RunOrPush(new ZRedoUndoRendererVisibilityChange(other, false), false);
        }
    }
    // Needed in either case, and done after the loop so that the others are hidden before the
    // renderer is back in place.
    m_set.Roster().RegisterRenderer(renderer);
}

bool ZRenderSetReactions::ReleaseRenderer(ZTwoDimensionDataRender* renderer)
{
    // The renderer may be on its way out (its destructor reports this): the
    // set forgets it entirely and never deletes it, whether or not it reacts
    // to notices now.
    const bool known = m_set.m_roster->ForgetRenderer(renderer);
    // The owner links are cleared only while they point to this set. A renderer lent out through
    // ZRenderSetHandOver belongs to an undo command, and that ownership must not be cut here.
    if (known && renderer->GetRendererOwner() == &m_set) {
        renderer->SetRendererOwner(nullptr);
        renderer->SetCurveFitOwner(nullptr);
    }
    return known;
}

void ZRenderSetReactions::RendererNotice(ZTwoDimensionDataRender* renderer, int kind)
{
    if (IRenderSetOwner* owner = m_set.GetOwner())
        owner->OnRenderSetRendererNotice(&m_set, renderer, kind);
}

void ZRenderSetReactions::RendererCurveFitRequest(ZTwoDimensionDataRender* renderer, int a, int b, int c)
{
    if (IRenderSetOwner* owner = m_set.GetOwner())
        owner->OnRenderSetCurveFitRequest(&m_set, renderer, a, b, c);
}

void ZRenderSetReactions::RendererActiveChanged(ZTwoDimensionDataRender* renderer, bool active)
{
    if (!m_set.m_plotArea)
        return;
    // The plot area hears of the change before its primary axis is switched.
    m_set.m_plotArea->OnRenderSetRendererActiveChanged(&m_set, renderer, active);
    // The set's axis now leads the plot's horizontal grid: the plot hears it
    // as a change of divisions and lays its grid out again.
    ZLinearAxis* axis = m_set.GetDependentAxis();
    // Done for a renderer that becomes inactive as well, since the active flag is not consulted
    // here.
    m_set.m_plotArea->SetPrimaryDependentAxis(axis);
    m_set.m_plotArea->DivisionsChanged(axis);
}

void ZRenderSetReactions::RendererVisibilityChanged(const ZDataToken& token, bool visible)
{
    if (IRenderSetOwner* owner = m_set.GetOwner())
        owner->OnRenderSetRendererVisibilityChanged(&m_set, token, visible);
}

void ZRenderSetReactions::RendererSourceTypeChanged(ZTwoDimensionDataRender* renderer, int oldCode,
                                                    const ZDataToken& oldToken, int newCode,
                                                    const ZDataToken& newToken)
{
    if (IRenderSetOwner* owner = m_set.GetOwner())
        owner->OnRenderSetSourceTypeChanged(&m_set, renderer, oldCode, oldToken, newCode, newToken);
}

void ZRenderSetReactions::RendererDataSetRenamed(ZTwoDimensionDataRender* renderer, const ZDataToken& token)
{
    if (IRenderSetOwner* owner = m_set.GetOwner())
        owner->OnRenderSetDataSetRenamed(&m_set, renderer, token);
}

void ZRenderSetReactions::RendererLockChanged(const ZDataToken& token, bool locked)
{
    if (IRenderSetOwner* owner = m_set.GetOwner())
        owner->OnRenderSetRendererLockChanged(&m_set, token, locked);
}

bool ZRenderSetReactions::AreCurveFitsShown()
{
    // Without a plot area there are no defaults to ask, and curve fits count as not shown.
    return m_set.m_plotArea ? m_set.m_plotArea->GetRendererDefaults().GetShowCurveFits() : false;
}

void ZRenderSetReactions::RendererCurveFitsChanged(ZTwoDimensionDataRender* renderer,
                                                   ZCurveFitDisplayItem* item, bool removed)
{
    if (IRenderSetOwner* owner = m_set.GetOwner())
        owner->OnRenderSetCurveFitsChanged(&m_set, renderer, item, removed);
}

// ---- run menus ------------------------------------------------------------------------

ZTwoDimensionDataRender*
ZRenderSetReactions::FindRendererForDataSetItem(const ZDataToken& measurement,
                                                const ZAvailableDataSetListItem& item) const
{
    // Any run in the given token is dropped, so the name alone picks the run within the
    // measurement.
    const ZDataToken wanted = measurement.SourceOnly();
    for (ZTwoDimensionDataRender* renderer : m_set.m_active) {
        // Only active renderers are searched, and the first one wins when two runs share a name.
        // Hidden ones are found too, so a run that is merely hidden is not given a second
        // renderer.
        if (ZRenderSetLookups::TokensMatch(wanted, renderer->GetToken()) &&
            ZRenderSetLookups::RendererDataSetName(renderer) == item.name)
            return renderer;
    }
    return nullptr;
}

namespace {

using Commands = std::vector<std::unique_ptr<QUndoCommand>>;

void RunOrPushAll(Commands& commands, bool undoable)
{
    // Taken by reference because the command is moved out of the vector's own pointer. The order
    // of the list is the order of execution.
    for (std::unique_ptr<QUndoCommand>& command : commands) {
        if (undoable) {
            // Released, as the undo stack owns a pushed command from here on. Without undo the
            // command is carried out once and destroyed, leaving nothing to go back to.
            ZUndoStack::Instance()->Push(command.release());
        } else {
            command->redo();
            command.reset();
        }
    }
}

} // namespace

ZTwoDimensionDataRender*
ZRenderSetReactions::FindOrCreateRendererForItem(const ZDataToken& measurementToken,
                                                 const ZAvailableDataSetListItem& item, bool& created)
{
    // Set first so that every early return leaves the caller with a defined value.
    created = false;
    if (ZTwoDimensionDataRender* renderer = FindRendererForDataSetItem(measurementToken, item))
        return renderer;
    // A run is found by its name only: an item without one names none.
    ZData::IDataMeasurement* measurement = ZRenderSetLookups::FindMeasurement(measurementToken);
    // The name check also keeps an empty item from matching a data set that has no name.
    if (!measurement || item.name.isEmpty())
        return nullptr;
    QList<ZData::IDataInfo*> dataSets;
    // Asks for all data sets, not just those ListShownDataSets would keep, so an item can name a
    // run of a group the set does not show by itself.
    measurement->GetDataSets(dataSets, ZData::IDataMeasurement::AllDataSets);
    for (ZData::IDataInfo* dataSet : dataSets) {
        if (!dataSet || dataSet->GetName() != item.name)
            continue;
        ZDataToken token = ZRenderSetLookups::DataSetToken(*measurement, *dataSet);
        // The new renderer's token takes the unit of the dependent axis, so the run is drawn in
        // the unit the axis shows.
        if (ZLinearAxis* axis = m_set.GetDependentAxis())
            token.SetUnit(axis->GetUnitType());
        ZTwoDimensionDataRender* renderer = m_set.AddRendererForToken(token, false);
        created = renderer != nullptr;
        // The first data set with the name settles the matter: if no renderer could be made for
        // it, null is returned, created stays false and later ones of the same name are not tried.
        return renderer;
    }
    return nullptr;
}

void ZRenderSetReactions::ShowDataSetItem(const ZAvailableDataSetListItem& item, bool show, bool undoable)
{
    // Hiding is complete in itself: it creates no renderers and returns before the scale command
    // and the range request that close the showing path.
    if (!show) {
        ZUndoStack* stack = ZUndoStack::Instance();
        for (int i = 0; i < m_set.m_active.size(); ++i) {
            ZTwoDimensionDataRender* renderer = m_set.m_active.at(i);
            // Works through all measurements at once, since only the run's name is compared:
            // hiding "Run 2" hides it in each measurement that has a shown run of that name.
            if (!renderer->showRenderer || ZRenderSetLookups::RendererDataSetName(renderer) != item.name)
                continue;
            if (!renderer->lockRenderer) {
                stack->Push(new ZRedoUndoRendererVisibilityChange(renderer, false));
                continue;
            }
            // A locked renderer needs two steps, unlocking and then hiding. The macro joins them,
            // so a single undo brings back both the lock and the run.
            stack->BeginMacro(renderer->GetPropertyName(ZDataRenderBasicProperties::ShowRendererId));
            stack->Push(new ZRedoUndoBasicPropertyChange(renderer, ZDataRenderBasicProperties::LockRendererId,
                                                         false));
            stack->Push(new ZRedoUndoRendererVisibilityChange(renderer, false));
            stack->EndMacro();
        }
        return;
    }
    // Commands are only collected at first and run together at the end, so the choice of what to
    // hide rests on the states before any of them took effect.
    Commands commands;
    QList<ZTwoDimensionDataRender*> picked;
    // Loops over a copy, because making a renderer calls back into the set while the loop is
    // running.
    for (const ZDataToken& token : QList<ZDataToken>(m_set.m_dataTokens)) {
        bool created = false;
        ZTwoDimensionDataRender* renderer = FindOrCreateRendererForItem(token, item, created);
        if (!renderer)
            continue;
        picked.append(renderer);
        // One command per measurement that has the run: a renderer made a moment ago gets the
        // visibility command, one found in the set gets the plain property change.
        if (created)
            commands.push_back(std::make_unique<ZRedoUndoRendererVisibilityChange>(renderer, true));
        else
            commands.push_back(std::make_unique<ZRedoUndoBasicPropertyChange>(
                renderer, ZDataRenderBasicProperties::ShowRendererId, true));
    }
    // An item whose name no run carries changes nothing.
    if (!picked.isEmpty() && m_set.GetNewDataSetBehavior() == ZRenderSet::ShowLatestOnly) {
        // Showing "Run 2" hides an unlocked "Run 1", while a locked "Run 3" stays. The picked
        // renderers are exempt, and so is any other renderer of the same name.
        for (int i = 0; i < m_set.m_active.size(); ++i) {
            ZTwoDimensionDataRender* renderer = m_set.m_active.at(i);
            if (renderer->showRenderer && !renderer->lockRenderer && !picked.contains(renderer) &&
                ZRenderSetLookups::RendererDataSetName(renderer) != item.name)
                commands.push_back(std::make_unique<ZRedoUndoRendererVisibilityChange>(renderer, false));
        }
    }
    // The list holds the showing commands before the hiding ones, and they are carried out in that
    // order.
    RunOrPushAll(commands, undoable);
    // Pushed after the commands above, so on the way back the undo stack reaches it before them.
    ZUndoStack::Instance()->Push(new ZRenderSetRedoUndoAddOrRemoveRenderer(
        &m_set, ZDataToken::DefaultToken(), QStringLiteral("Scale Value Restoration")));
    // Comes last, when the shown runs are settled.
    m_set.RequestDataRangesOnNewData();
}

void ZRenderSetReactions::LockDataSetItem(const ZAvailableDataSetListItem& item, bool lock, bool undoable)
{
    if (!lock) {
        ZUndoStack* stack = ZUndoStack::Instance();
        for (int i = 0; i < m_set.m_active.size(); ++i) {
            ZTwoDimensionDataRender* renderer = m_set.m_active.at(i);
            // Only shown renderers are unlocked; a hidden run of the same name keeps its lock.
            if (renderer->showRenderer && ZRenderSetLookups::RendererDataSetName(renderer) == item.name)
                stack->Push(new ZRedoUndoBasicPropertyChange(
                    renderer, ZDataRenderBasicProperties::LockRendererId, false));
        }
        return;
    }
    Commands commands;
    // Goes over a copy for the same reason as in ShowDataSetItem: a renderer may be made on the
    // way.
    for (const ZDataToken& token : QList<ZDataToken>(m_set.m_dataTokens)) {
        bool created = false;
        // Locking a run that has no renderer yet creates one. New and existing renderers get the
        // same command, which sets the lock and leaves the shown state alone, so the created flag
        // is not needed.
        if (ZTwoDimensionDataRender* renderer = FindOrCreateRendererForItem(token, item, created))
            commands.push_back(std::make_unique<ZRedoUndoBasicPropertyChange>(
                renderer, ZDataRenderBasicProperties::LockRendererId, true));
    }
    RunOrPushAll(commands, undoable);
    // Follows the lock commands just as it follows the show commands in ShowDataSetItem, because
    // locking too can add a renderer.
    ZUndoStack::Instance()->Push(new ZRenderSetRedoUndoAddOrRemoveRenderer(
        &m_set, ZDataToken::DefaultToken(), QStringLiteral("Scale Value Restoration")));
    m_set.RequestDataRangesOnNewData();
}

ZRenderSetReactions::ZRenderSetReactions(ZRenderSet& owner) : m_set(owner) {}
