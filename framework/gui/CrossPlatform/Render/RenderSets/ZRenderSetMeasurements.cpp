// The measurements a render set shows and the dependent axis's label.
#include "Render/RenderSets/ZRenderSetMeasurements.h"
#include "Render/RenderSets/ZRenderSetLookups.h"
#include "Render/RenderSets/ZRenderSetRoster.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "Plot/ZLinearAxis.h"
#include "Render/Contracts/IRenderSetOwner.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "Render/UndoCommands/ZRedoUndoBasicPropertyChange.h"

ZRenderSetMeasurements::ZRenderSetMeasurements(ZRenderSet& owner) : m_set(owner) {}

bool ZRenderSetMeasurements::InsertDataTokenAndNotify(const ZDataToken& token)
{
    if (!m_set.InsertDataToken(token))
        return false;
    // Told only after a successful insert, and with the measurement-level token even when the
    // given one names a run.
    if (IRenderSetOwner* owner = m_set.GetOwner())
        owner->OnRenderSetTokenAdded(&m_set, token.SourceOnly());
    return true;
}

bool ZRenderSetMeasurements::RemoveDataToken(const ZDataToken& token)
{
    QList<ZDataToken>& tokens = m_set.m_dataTokens;
    bool removed = false;
    // Runs backwards so that removing an entry does not shift those still to be visited.
    for (int i = tokens.size() - 1; i >= 0; --i) {
        // Copied, because the entry is gone from the list when its source is looked up further
        // down.
        const ZDataToken stored = tokens.at(i);
        // The stored token is the wanted side: when it names no run, a token of any run of that
        // measurement removes the entry.
        if (!ZRenderSetLookups::TokensMatch(stored, token))
            continue;
        tokens.removeAt(i);
        removed = true;
        if (ZData::IDataMeasurement* source = ZRenderSetLookups::FindMeasurement(stored))
            m_set.StopWatchingDataSource(source);
    }
    return removed;
}

void ZRenderSetMeasurements::RemoveDataTokenAndNotify(const ZDataToken& token)
{
    if (m_set.RemoveDataToken(token)) {
        if (IRenderSetOwner* owner = m_set.GetOwner())
            owner->OnRenderSetTokenRemoved(&m_set, token);
    }
    // Done even when nothing was removed; the label is simply set again from the first token left.
    UpdateDependentAxisLabel();
}

void ZRenderSetMeasurements::ClearDataTokens()
{
    QList<ZDataToken>& tokens = m_set.m_dataTokens;
    while (!tokens.isEmpty()) {
        // Taken off the list before anything else happens, so the owner hears of the removal when
        // the list no longer holds the token. The loop asks the list anew each round instead of
        // iterating over it.
        const ZDataToken token = tokens.takeFirst();
        m_set.Roster().RemoveRenderersForToken(token);
        if (ZData::IDataMeasurement* source = ZRenderSetLookups::FindMeasurement(token))
            m_set.StopWatchingDataSource(source);
        if (IRenderSetOwner* owner = m_set.GetOwner())
            owner->OnRenderSetTokenRemoved(&m_set, token);
    }
    // No first measurement is left to label the axis with, so the default token is set directly.
    if (ZLinearAxis* axis = m_set.GetDependentAxis())
        axis->SetMeasurement(ZDataToken::DefaultToken());
}

void ZRenderSetMeasurements::SetDataTokens(const QList<ZDataToken>& tokens)
{
    // The list is taken over whole and in the given order, which decides the measurement the axis
    // shows.
    m_set.m_dataTokens = tokens;
    if (ZLinearAxis* axis = m_set.GetDependentAxis())
        axis->SetMeasurement(m_set.GetFirstDataToken());
    // A source that is already watched is passed over by WatchDataSource, so putting a list back
    // does not subscribe it twice.
    m_set.WatchTokenSources();
    if (IRenderSetOwner* owner = m_set.GetOwner()) {
        for (const ZDataToken& token : tokens)
            owner->OnRenderSetTokenAdded(&m_set, token);
    }
}

bool ZRenderSetMeasurements::ContainsToken(const ZDataToken& token) const
{
    for (const ZDataToken& stored : m_set.m_dataTokens) {
        if (ZRenderSetLookups::TokensMatch(stored, token))
            return true;
    }
    return false;
}

void ZRenderSetMeasurements::UpdateDependentAxisLabel()
{
    ZLinearAxis* axis = m_set.GetDependentAxis();
    if (!axis)
        return;
    // Works on a copy: the axis's unit goes into the label but not into the stored token. With no
    // measurement, or a unit type of -1, the token keeps the unit it came with.
    ZDataToken token = m_set.GetFirstDataToken();
    if (!m_set.m_dataTokens.isEmpty() && axis->GetUnitType() != -1)
        token.SetUnit(axis->GetUnitType());
    axis->SetMeasurement(token);
}

void ZRenderSetMeasurements::AddDataToken(const ZDataToken& token, bool createRenderers, bool useFilter,
                                          const ZAvailableDataSetList& filter, bool undoable)
{
    // With A shown, {A, run 5} takes the first branch and {A, no run} takes neither, while {B, run
    // 2} is new and takes the second. A token without a source id counts as naming a run, so it
    // does not fall between the branches for lack of a data set.
    const bool known = ContainsToken(token.SourceOnly());
    const bool namesRun = token.GetEUID().isNull() || !token.GetDataSetID().isNull();
    if (known && namesRun) {
        // A run of a measurement already shown.
        if (m_set.GetNewDataSetBehavior() == ZRenderSet::ShowLatestOnly)
            m_set.SetRendererVisibility(token.SourceOnly(), false, undoable);
        // Has to follow the hiding, which is asked for the whole measurement; the other way round
        // the run just shown would be hidden again.
        if (ZTwoDimensionDataRender* renderer = m_set.Roster().FindRendererForToken(token))
            ZRenderSet::RunOrPush(
                new ZRedoUndoBasicPropertyChange(renderer, ZDataRenderBasicProperties::ShowRendererId, true),
                undoable);
        else
            m_set.AddRendererForToken(token, true);
    } else if (!known) {
        InsertDataTokenAndNotify(token);
        m_set.UpdateDependentAxisLabel();
        if (createRenderers)
            m_set.AddRenderersForToken(token, useFilter, useFilter ? filter : ZAvailableDataSetList());
        // A size of 1 right after the insert means this is the set's first measurement; later ones
        // are not reported to the plot area this way.
        if (m_set.m_dataTokens.size() == 1 && m_set.GetPlotArea())
            m_set.GetPlotArea()->OnRenderSetMeasurement(&m_set, token);
        if (ZData::IDataMeasurement* source = ZRenderSetLookups::FindMeasurement(token))
            m_set.WatchDataSource(source);
    }
    // Reached on every path, also when the measurement was already shown and nothing was added.
    m_set.RequestDataRangesOnNewData();
}
