// The render set following the data store (its watched sources, the plot's
// independent source) and the run menus' show, hide and lock requests.

#include "Render/ZRenderSet.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoStack.h"
#include "Render/IRenderSetBundle.h"
#include "Render/IRenderSetOwner.h"
#include "Render/ZPlotArea.h"
#include "Render/ZRedoUndoBasicPropertyChange.h"
#include "Render/ZRedoUndoRendererVisibilityChange.h"
#include "Render/ZRenderSetRedoUndoAddOrRemoveRenderer.h"
#include "Render/ZTwoDimensionDataRender.h"

#include <QUndoCommand>
#include <memory>
#include <vector>

namespace {

// Data groups of new data sets the set shows itself.
bool IsRunGroup(int group)
{
    // A new data set in one of these groups gets a renderer from OnDataSetAdded. A number outside
    // this list that is neither of the two constants below goes to the owner instead: group 5, for
    // example, ends in OnRenderSetNewDataSet.
    return group == 1 || group == 2 || group == 3 || group == 7;
}
// Also shown by the set itself, but under ShowLatestOnly it takes a different hiding path from the
// run groups.
constexpr int kSnapshotLikeGroup = 12;
// Dropped without a word to the owner, though only once the owner has accepted new data sets.
constexpr int kIgnoredGroup = 1536;

ZDataToken TokenOfDataSet(const ZData::IDataSource& source, const QUuid& dataSetId)
{
    // Works on a local copy, so narrowing it to one data set leaves the source's own token as it
    // was.
    ZDataToken token = source.GetDataToken();
    token.SetDataSetID(dataSetId);
    return token;
}

} // namespace

// ---- watching sources --------------------------------------------------------------

void ZRenderSet::WatchDataSource(ZData::IDataMeasurement* source)
{
    // Listed once: the delegates subscribe once, and one stop must end the watch.
    if (!source || m_watched.contains(source))
        return;
    // Each handler added below has its counterpart in StopWatchingDataSource. A new event must be
    // added in both places, or the source would go on calling a set that has stopped watching it.
    m_watched.append(source);
    source->DataSetAdded.AddHandler(MakeDelegate(this, &ZRenderSet::OnDataSetAdded));
    source->DataSetDeleted.AddHandler(MakeDelegate(this, &ZRenderSet::OnDataSetDeleted));
    source->DataSetUndeleted.AddHandler(MakeDelegate(this, &ZRenderSet::OnDataSetUndeleted));
    source->DataSourceDeleted.AddHandler(MakeDelegate(this, &ZRenderSet::OnDataSourceDeleted));
    source->DataSourceUndeleted.AddHandler(MakeDelegate(this, &ZRenderSet::OnDataSourceUndeleted));
}

void ZRenderSet::StopWatchingDataSource(ZData::IDataMeasurement* source)
{
    // The removal doubles as the test: a source that was not being watched has no entry to remove,
    // so its handlers are not touched.
    if (!source || !m_watched.removeOne(source))
        return;
    source->DataSetAdded.RemoveHandler(MakeDelegate(this, &ZRenderSet::OnDataSetAdded));
    source->DataSetDeleted.RemoveHandler(MakeDelegate(this, &ZRenderSet::OnDataSetDeleted));
    source->DataSetUndeleted.RemoveHandler(MakeDelegate(this, &ZRenderSet::OnDataSetUndeleted));
    source->DataSourceDeleted.RemoveHandler(MakeDelegate(this, &ZRenderSet::OnDataSourceDeleted));
    source->DataSourceUndeleted.RemoveHandler(MakeDelegate(this, &ZRenderSet::OnDataSourceUndeleted));
}

void ZRenderSet::WatchTokenSources()
{
    // Can run again after the tokens change, because WatchDataSource skips a measurement that was
    // not found and one already listed.
    for (const ZDataToken& token : m_dataTokens) {
        if (!token.GetEUID().isNull())
            WatchDataSource(FindMeasurement(token));
    }
}

// ---- a watched source's events ----------------------------------------------------

void ZRenderSet::OnDataSetAdded(ZData::IDataMeasurement& sender, ZData::ZDataSetAddedEventArgs& args)
{
    if (!m_reactionsEnabled || !m_plotArea)
        return;
    IRenderSetOwner* owner = GetOwner();
    // The owner's refusal is tested before the group, so a refusing owner hears of every new data
    // set, even one of kIgnoredGroup.
    if (!owner->AcceptsNewDataSets(this)) {
        owner->OnRenderSetNewDataSet(this, sender, args);
        return;
    }
    const int group = args.GetDataGroup();
    if (group == kIgnoredGroup)
        return;
    if (!IsRunGroup(group) && group != kSnapshotLikeGroup) {
        owner->OnRenderSetNewDataSet(this, sender, args);
        return;
    }
    const ZDataToken token = TokenOfDataSet(sender, args.GetDataSetID());
    // The older renderers are hidden before the new one is added further down. In the other order
    // ShowRenderersOfSource would hide the new renderer too, since it has the same source. The two
    // OnRenderSetRunSwitch calls bracket the hiding, so they must stay paired.
    if (GetNewDataSetBehavior() == ShowLatestOnly) {
        owner->OnRenderSetRunSwitch(this, true);
        // A run hides only the sender's own unlocked renderers and leaves those of other
        // measurements alone. The snapshot-like path passes no source at all.
        if (group == kSnapshotLikeGroup)
            SaveStatesAndHideUnlockedRenderers(false);
        else
            ShowRenderersOfSource(&sender, false);
        owner->OnRenderSetRunSwitch(this, false);
        m_plotArea->NotifyOwnerDataSetAdded(token);
    }
    // Reached in every behaviour; ShowLatestOnly only adds the hiding above.
    AddRendererForToken(token, true);
    // A plot that scales on new data sets fits its axes to the new run too.
    RequestDataRangesOnNewData();
}

void ZRenderSet::OnDataSetDeleted(ZData::IDataMeasurement& sender, ZData::ZDataSetDeletedEventArgs& args)
{
    // Only passes the news on. The set's own lists change when the renderer reports the loss
    // through RendererDataSetDeleted.
    if (IRenderSetOwner* owner = GetOwner())
        owner->OnRenderSetDataSetDeleted(this, TokenOfDataSet(sender, args.GetDataSetID()),
                                         args.GetCanUndelete());
}

void ZRenderSet::OnDataSetUndeleted(ZData::IDataMeasurement& sender, ZData::ZDataSetUndeletedEventArgs& args)
{
    if (IRenderSetOwner* owner = GetOwner())
        owner->OnRenderSetDataSetUndeleted(this, TokenOfDataSet(sender, args.GetDataSetID()));
}

void ZRenderSet::OnDataSourceDeleted(ZData::IDataSource& sender, ZData::ZDataSourceDeletedEventArgs& args)
{
    // Taken first because both branches and the closing notice to the owner need it.
    const ZDataToken token = sender.GetDataToken();
    if (args.GetCanUndelete()) {
        // The source may come back: the set forgets its measurement but keeps
        // watching it, or it would never hear of the undelete.
        for (int i = m_dataTokens.size() - 1; i >= 0; --i) {
            // Counting down keeps the remaining indices valid while entries are removed.
            if (TokensMatch(m_dataTokens.at(i), token))
                m_dataTokens.removeAt(i);
        }
    } else {
        // A sender that is not a measurement casts to null, which StopWatchingDataSource ignores.
        StopWatchingDataSource(dynamic_cast<ZData::IDataMeasurement*>(&sender));
        RemoveDataTokenAndNotify(token);
        RemoveRenderersForToken(token);
        // Renderers already set aside or filed for this source go with it.
        for (RendererList* list : {&m_setAside, &m_deletedData}) {
            // The entry leaves the list before its renderer is deleted, so the list holds no
            // dangling pointer at any moment.
            for (int i = list->size() - 1; i >= 0; --i) {
                if (TokensMatch(token, list->at(i)->GetToken()))
                    DeleteRenderer(list->takeAt(i));
            }
        }
    }
    // Comes after the token changes of both branches, so the label is rebuilt from the tokens that
    // remain.
    UpdateDependentAxisLabel();
    if (IRenderSetOwner* owner = GetOwner())
        owner->OnRenderSetSourceDeleted(this, &sender, token);
}

void ZRenderSet::OnDataSourceUndeleted(ZData::IDataSource& sender, ZData::ZDataSourceUndeletedEventArgs&)
{
    const ZDataToken token = sender.GetDataToken();
    // Puts back the token that the undeletable branch of OnDataSourceDeleted took out. The watch
    // was kept there, so it need not be started again.
    InsertDataToken(token);
    UpdateDependentAxisLabel();
    if (IRenderSetOwner* owner = GetOwner())
        owner->OnRenderSetSourceUndeleted(this, &sender, token);
}

// ---- the independent measurement ----------------------------------------------------

void ZRenderSet::SubscribeIndependentAdded(ZData::IDataMeasurement* source, bool subscribe)
{
    // Kept apart from the other two subscriptions because it is switched on its own: off once a
    // data set has arrived, on again after a deletion.
    if (source)
        SetSubscribed(source->DataSetAdded, MakeDelegate(this, &ZRenderSet::OnIndependentDataSetAdded),
                      subscribe);
}

void ZRenderSet::SubscribeIndependent(ZData::IDataMeasurement* source, bool subscribe)
{
    if (!source)
        return;
    SubscribeIndependentAdded(source, subscribe);
    SetSubscribed(source->DataSetDeleted, MakeDelegate(this, &ZRenderSet::OnIndependentDataSetDeleted),
                  subscribe);
    SetSubscribed(source->DataSetUndeleted, MakeDelegate(this, &ZRenderSet::OnIndependentDataSetUndeleted),
                  subscribe);
}

ZData::IDataMeasurement* ZRenderSet::FindIndependentSource() const
{
    // The plot area's token takes precedence; the set's own copy serves only while the set is
    // attached to none.
    return FindMeasurement(m_plotArea ? m_plotArea->GetIndependentDataToken() : m_independentToken);
}

void ZRenderSet::SetIndependentToken(const ZDataToken& token, bool updateAxis)
{
    // The old subscriptions must end before m_independentToken is overwritten below, because the
    // old source is found through the old token.
    if (m_plotArea)
        SubscribeIndependent(FindMeasurement(m_plotArea->GetIndependentDataToken()), false);
    // The set's own subscriptions follow its own token too.
    SubscribeIndependent(FindMeasurement(m_independentToken), false);
    bool fromNewSource = false;
    for (int i = 0; i < m_active.size(); ++i) {
        ZTwoDimensionDataRender* renderer = m_active.at(i);
        // Input 0 carries the independent data. A renderer without a bundle is passed over here
        // but still counts in the source test that follows.
        if (IRenderSetBundle* bundle = BundleOf(renderer))
            bundle->SetInputToken(0, token);
        // A null identifier must not count as a match, or a renderer with a null token would seem
        // to share the source.
        if (!token.GetEUID().isNull() && renderer->GetToken().GetEUID() == token.GetEUID())
            fromNewSource = true;
    }
    // No independent subscription is made when an active renderer already draws data of the new
    // independent source.
    if (!fromNewSource)
        SubscribeIndependent(FindMeasurement(token), true);
    m_independentToken = token;
    // With updateAxis false the renderers and the stored token change while the axis keeps its
    // measurement.
    if (updateAxis) {
        if (ZLinearAxis* axis = GetIndependentAxis())
            axis->SetMeasurement(token);
    }
}

void ZRenderSet::OnIndependentDataSetAdded(ZData::IDataMeasurement& sender,
                                           ZData::ZDataSetAddedEventArgs& args)
{
    if (!m_reactionsEnabled || !m_plotArea)
        return;
    const ZDataToken newToken = TokenOfDataSet(sender, args.GetDataSetID());
    for (int i = 0; i < m_active.size(); ++i) {
        IRenderSetBundle* bundle = BundleOf(m_active.at(i));
        if (!bundle)
            continue;
        // Only an input that names this source without naming a data set is filled in. If one
        // renderer's input is already bound to run A and another's is open, a new run B goes to
        // the open one and the first keeps A.
        const ZDataToken input = bundle->GetInputToken(0);
        if (input.GetEUID() == sender.GetEUID() && input.GetDataSetID().isNull())
            bundle->SetInputToken(0, newToken);
    }
    // One arrival is enough: listening stops here, so a later data set does not come through this
    // handler until a deletion turns it on again.
    SubscribeIndependentAdded(&sender, false);
}

void ZRenderSet::OnIndependentDataSetDeleted(ZData::IDataMeasurement& sender,
                                             ZData::ZDataSetDeletedEventArgs&)
{
    if (m_active.isEmpty())
        return;
    // The first active renderer stands for all of them, as SetIndependentToken gives every bundle
    // the same token. If its input comes from another source, the deletion does not concern the
    // set.
    IRenderSetBundle* bundle = BundleOf(m_active.first());
    if (bundle && bundle->GetInputToken(0).GetEUID() == sender.GetEUID())
        SubscribeIndependentAdded(&sender, true);
}

void ZRenderSet::OnIndependentDataSetUndeleted(ZData::IDataMeasurement& sender,
                                               ZData::ZDataSetUndeletedEventArgs&)
{
    // Undoes the listening that OnIndependentDataSetDeleted turned on: with the data set back, no
    // replacement is awaited.
    SubscribeIndependentAdded(&sender, false);
}

// ---- showing by source ------------------------------------------------------------

void ZRenderSet::ShowRenderersOfSource(const ZData::IDataSource* source, bool show)
{
    // A null source skips the active renderers, and only the hiding of the set-aside ones below
    // still happens.
    if (source) {
        for (int i = 0; i < m_active.size(); ++i) {
            ZTwoDimensionDataRender* renderer = m_active.at(i);
            // A lock works both ways: a locked renderer is neither hidden nor shown here. One
            // already in the wanted state is skipped, which avoids a needless change.
            if (renderer->GetToken().GetEUID() == source->GetEUID() && renderer->showRenderer != show &&
                !renderer->lockRenderer)
                renderer->SetShowRenderer(show);
        }
    }
    // Set-aside renderers are hidden whatever the source, the value of show or their lock, since
    // their data sets are deleted.
    for (int i = 0; i < m_setAside.size(); ++i) {
        if (m_setAside.at(i)->showRenderer)
            m_setAside.at(i)->SetShowRenderer(false);
    }
}

void ZRenderSet::ShowLatestDataSet(const ZDataToken& token)
{
    ZData::IDataMeasurement* measurement = FindMeasurement(token);
    // A single-value source is left exactly as it is, because this return comes before anything is
    // hidden.
    if (!measurement || dynamic_cast<ZData::ISingleValueDataSource*>(measurement))
        return;
    // Hides every unlocked run first and brings the latest back at the end. If no data set is
    // listed, only locked runs of this measurement stay visible.
    ShowRenderersOfSource(measurement, false);
    const QList<ZData::IDataInfo*> dataSets = ListShownDataSets(*measurement);
    if (dataSets.isEmpty())
        return;
    // The last entry counts as the latest, so the result depends on the order ListShownDataSets
    // gives.
    const ZDataToken latest = DataSetToken(*measurement, *dataSets.last());
    // An existing renderer is reused, so going back to an earlier run does not create a second
    // renderer for it.
    ZTwoDimensionDataRender* renderer = FindRendererForToken(latest);
    if (!renderer)
        renderer = AddRendererForToken(latest, false);
    // Also needed for a renderer found above, which may have been hidden a few lines earlier.
    if (renderer && !renderer->showRenderer)
        renderer->SetShowRenderer(true);
}

// ---- renderer notices ------------------------------------------------------------------

void ZRenderSet::RendererCreated(ZTwoDimensionDataRender* renderer)
{
    if (!m_reactionsEnabled)
        return;
    // Registered before the owner is told, so that the owner hears of a renderer the set already
    // holds.
    RegisterRenderer(renderer);
    if (IRenderSetOwner* owner = GetOwner())
        owner->OnRenderSetRendererCreated(this, renderer);
}

bool ZRenderSet::RendererDataSetDeleted(ZTwoDimensionDataRender* renderer)
{
    // False tells the caller that the set took no part; nothing has been moved and the owner has
    // not been told.
    if (!m_reactionsEnabled)
        return false;
    // A renderer already set aside stays there, owned by the set: dropping it
    // would leave it (and any curve fit an undo step keeps aside in it) with
    // no holder, and its data set's return would never reach the set.
    if (m_active.removeAll(renderer) > 0)
        m_setAside.append(renderer);
    // Only a renderer whose savedShowState is set calls for a replacement. If run 3 was such a run
    // and is deleted, it is already set aside here, and run 2 is shown if it is now last in the
    // list.
    if (renderer->savedShowState && GetNewDataSetBehavior() == ShowLatestOnly)
        ShowLatestDataSet(renderer->GetToken());
    if (IRenderSetOwner* owner = GetOwner())
        owner->OnRenderSetRendererRemoved(this, renderer, true);
    return true;
}

void ZRenderSet::RendererDataSetUndeleted(ZTwoDimensionDataRender* renderer)
{
    // The reverse of the replacement made on deletion: the returning run takes the place of the
    // unlocked runs of the same measurement. Locked runs and other measurements stay visible.
    if (renderer->savedShowState && GetNewDataSetBehavior() == ShowLatestOnly) {
        const ZDataToken measurement = renderer->GetToken().SourceOnly();
        for (int i = 0; i < m_active.size(); ++i) {
            ZTwoDimensionDataRender* other = m_active.at(i);
            if (other == renderer || !other->showRenderer || other->lockRenderer ||
                !TokensMatch(measurement, other->GetToken()))
                continue;
            RunOrPush(new ZRedoUndoRendererVisibilityChange(other, false), false);
        }
    }
    // Done in every case, including when nothing had to be hidden.
    RegisterRenderer(renderer);
}

bool ZRenderSet::ReleaseRenderer(ZTwoDimensionDataRender* renderer, const ZDataToken&)
{
    // The renderer may be on its way out (its destructor reports this): the
    // set forgets it entirely and never deletes it, whether or not it reacts
    // to notices now.
    const bool known = ForgetRenderer(renderer);
    // The owner is cleared only while it is still this set, so a renderer already handed to
    // another set keeps its new owner.
    if (known && renderer->GetRendererOwner() == this)
        renderer->SetRendererOwner(nullptr);
    return known;
}

void ZRenderSet::RendererNotice(ZTwoDimensionDataRender* renderer, int kind)
{
    // Passed on even while reactions are disabled, unlike creation and data set deletion; without
    // an owner the notice is dropped.
    if (IRenderSetOwner* owner = GetOwner())
        owner->OnRenderSetRendererNotice(this, renderer, kind);
}

void ZRenderSet::RendererCurveFitRequest(ZTwoDimensionDataRender* renderer, int a, int b, int c)
{
    if (IRenderSetOwner* owner = GetOwner())
        owner->OnRenderSetCurveFitRequest(this, renderer, a, b, c);
}

void ZRenderSet::RendererActiveChanged(ZTwoDimensionDataRender* renderer, bool active)
{
    if (!m_plotArea)
        return;
    // The plot area learns of the change first, then this set's axis is made primary. Both happen
    // for activation and deactivation alike.
    m_plotArea->OnRenderSetRendererActiveChanged(this, renderer, active);
    m_plotArea->SetPrimaryDependentAxis(GetDependentAxis());
}

void ZRenderSet::RendererVisibilityChanged(ZTwoDimensionDataRender*, const ZDataToken& token, bool visible)
{
    if (IRenderSetOwner* owner = GetOwner())
        owner->OnRenderSetRendererVisibilityChanged(this, token, visible);
}

void ZRenderSet::RendererSourceTypeChanged(ZTwoDimensionDataRender* renderer, int oldCode,
                                           const ZDataToken& oldToken, int newCode,
                                           const ZDataToken& newToken)
{
    if (IRenderSetOwner* owner = GetOwner())
        owner->OnRenderSetSourceTypeChanged(this, renderer, oldCode, oldToken, newCode, newToken);
}

void ZRenderSet::RendererDataSetRenamed(ZTwoDimensionDataRender* renderer, const ZDataToken& token)
{
    if (IRenderSetOwner* owner = GetOwner())
        owner->OnRenderSetDataSetRenamed(this, renderer, token);
}

void ZRenderSet::RendererLockChanged(ZTwoDimensionDataRender*, const ZDataToken& token, bool locked)
{
    if (IRenderSetOwner* owner = GetOwner())
        owner->OnRenderSetRendererLockChanged(this, token, locked);
}

bool ZRenderSet::AreCurveFitsShown()
{
    return m_plotArea ? m_plotArea->GetRendererDefaults().GetShowCurveFits() : false;
}

void ZRenderSet::RendererCurveFitsChanged(ZTwoDimensionDataRender* renderer, ZCurveFitDisplayItem* item,
                                          bool removed)
{
    if (IRenderSetOwner* owner = GetOwner())
        owner->OnRenderSetCurveFitsChanged(this, renderer, item, removed);
}

// ---- run menus ------------------------------------------------------------------------

ZTwoDimensionDataRender* ZRenderSet::FindRendererForDataSetItem(const ZDataToken& measurement,
                                                                const ZAvailableDataSetListItem& item) const
{
    // Without its data set part the token matches any run of the measurement, and the name then
    // picks the run. The first match wins if two runs share a name.
    const ZDataToken wanted = measurement.SourceOnly();
    for (ZTwoDimensionDataRender* renderer : m_active) {
        if (TokensMatch(wanted, renderer->GetToken()) && RendererDataSetName(renderer) == item.name)
            return renderer;
    }
    return nullptr;
}

namespace {

using Commands = std::vector<std::unique_ptr<QUndoCommand>>;

// Uses up the commands in the order they were added. When undoable, each is released to the undo
// stack; otherwise it is run once and destroyed here. Either way the vector is left with null
// entries and must not be run again.
void RunOrPushAll(Commands& commands, bool undoable)
{
    for (std::unique_ptr<QUndoCommand>& command : commands) {
        if (undoable) {
            ZUndoStack::Instance()->Push(command.release());
        } else {
            command->redo();
            command.reset();
        }
    }
}

} // namespace

ZTwoDimensionDataRender* ZRenderSet::FindOrCreateRendererForItem(const ZDataToken& measurementToken,
                                                                 const ZAvailableDataSetListItem& item,
                                                                 bool& created)
{
    // Becomes true only when a renderer is really made, as ShowDataSetItem chooses its command by
    // it.
    created = false;
    if (ZTwoDimensionDataRender* renderer = FindRendererForDataSetItem(measurementToken, item))
        return renderer;
    // A run is found by its name only: an item without one names none.
    ZData::IDataMeasurement* measurement = FindMeasurement(measurementToken);
    if (!measurement || item.name.isEmpty())
        return nullptr;
    QList<ZData::IDataInfo*> dataSets;
    measurement->GetDataSets(dataSets, ZData::IDataMeasurement::AllDataSets);
    for (ZData::IDataInfo* dataSet : dataSets) {
        // The first data set with the name decides the outcome: if no renderer can be made for it,
        // null is returned and the search does not go on.
        if (!dataSet || dataSet->GetName() != item.name)
            continue;
        ZDataToken token = DataSetToken(*measurement, *dataSet);
        // The new renderer starts in the unit the dependent axis shows now, not the one in the
        // data set's token.
        if (ZLinearAxis* axis = GetDependentAxis())
            token.SetUnit(axis->GetUnitType());
        ZTwoDimensionDataRender* renderer = AddRendererForToken(token, false);
        created = renderer != nullptr;
        return renderer;
    }
    return nullptr;
}

void ZRenderSet::ShowDataSetItem(const ZAvailableDataSetListItem& item, bool show, bool undoable)
{
    if (!show) {
        ZUndoStack* stack = ZUndoStack::Instance();
        for (int i = 0; i < m_active.size(); ++i) {
            ZTwoDimensionDataRender* renderer = m_active.at(i);
            // Compares the name only, so the run is hidden for every measurement of the set at
            // once.
            if (!renderer->showRenderer || RendererDataSetName(renderer) != item.name)
                continue;
            if (!renderer->lockRenderer) {
                stack->Push(new ZRedoUndoRendererVisibilityChange(renderer, false));
                continue;
            }
            // Hiding a locked renderer takes two changes, unlock then hide. The macro joins them,
            // so one undo brings back both the visibility and the lock.
            stack->BeginMacro(renderer->GetPropertyName(ZDataRenderBasicProperties::ShowRendererId));
            stack->Push(new ZRedoUndoBasicPropertyChange(renderer, ZDataRenderBasicProperties::LockRendererId,
                                                         false));
            stack->Push(new ZRedoUndoRendererVisibilityChange(renderer, false));
            stack->EndMacro();
        }
        return;
    }
    Commands commands;
    QList<ZTwoDimensionDataRender*> picked;
    // Loops over a copy, so the loop is not disturbed if m_dataTokens changes while renderers are
    // being created.
    for (const ZDataToken& token : QList<ZDataToken>(m_dataTokens)) {
        bool created = false;
        ZTwoDimensionDataRender* renderer = FindOrCreateRendererForItem(token, item, created);
        if (!renderer)
            continue;
        picked.append(renderer);
        // A renderer made just now gets the visibility command, while an existing one gets a plain
        // change of its show property.
        if (created)
            commands.push_back(std::make_unique<ZRedoUndoRendererVisibilityChange>(renderer, true));
        else
            commands.push_back(std::make_unique<ZRedoUndoBasicPropertyChange>(
                renderer, ZDataRenderBasicProperties::ShowRendererId, true));
    }
    // An item whose name no run carries changes nothing.
    if (!picked.isEmpty() && GetNewDataSetBehavior() == ShowLatestOnly) {
        for (int i = 0; i < m_active.size(); ++i) {
            ZTwoDimensionDataRender* renderer = m_active.at(i);
            // Suppose Run 1 is locked, Run 2 is shown and Run 3 is picked: Run 2 gets a hide
            // command, Run 1 stays because of its lock, and Run 3 is in picked. The name test also
            // spares a renderer of the chosen run that was not picked.
            if (renderer->showRenderer && !renderer->lockRenderer && !picked.contains(renderer) &&
                RendererDataSetName(renderer) != item.name)
                commands.push_back(std::make_unique<ZRedoUndoRendererVisibilityChange>(renderer, false));
        }
    }
    // Runs only after all commands are collected, so the tests above see the state from before the
    // change.
    RunOrPushAll(commands, undoable);
    // The step reads the axis scales as it is built, so it must come before the range request
    // below; built later, it would hold the fitted scales and undo could not bring back the
    // earlier ones.
    ZUndoStack::Instance()->Push(new ZRenderSetRedoUndoAddOrRemoveRenderer(
        this, ZDataToken::DefaultToken(), QStringLiteral("Scale Value Restoration")));
    RequestDataRangesOnNewData();
}

void ZRenderSet::LockDataSetItem(const ZAvailableDataSetListItem& item, bool lock, bool undoable)
{
    if (!lock) {
        ZUndoStack* stack = ZUndoStack::Instance();
        for (int i = 0; i < m_active.size(); ++i) {
            ZTwoDimensionDataRender* renderer = m_active.at(i);
            // Hidden renderers of the run are passed over and keep their lock.
            if (renderer->showRenderer && RendererDataSetName(renderer) == item.name)
                stack->Push(new ZRedoUndoBasicPropertyChange(
                    renderer, ZDataRenderBasicProperties::LockRendererId, false));
        }
        return;
    }
    Commands commands;
    for (const ZDataToken& token : QList<ZDataToken>(m_dataTokens)) {
        bool created = false;
        // Locking can create the renderer too, for each measurement that has this run but no
        // renderer for it. The created flag is not needed, because new and existing renderers get
        // the same command.
        if (ZTwoDimensionDataRender* renderer = FindOrCreateRendererForItem(token, item, created))
            commands.push_back(std::make_unique<ZRedoUndoBasicPropertyChange>(
                renderer, ZDataRenderBasicProperties::LockRendererId, true));
    }
    RunOrPushAll(commands, undoable);
    // Same order as in ShowDataSetItem: the scales are recorded before the new ranges are
    // requested.
    ZUndoStack::Instance()->Push(new ZRenderSetRedoUndoAddOrRemoveRenderer(
        this, ZDataToken::DefaultToken(), QStringLiteral("Scale Value Restoration")));
    RequestDataRangesOnNewData();
}
