/*
 * Parks the renderers of a token on redo and returns them on undo, with the taking, holding and
 * axis snapshots left to the base class. Redo also records whether the token itself left the set,
 * and undo relies on that flag to put it back.
 */
#include "Render/UndoCommands/ZRedoUndoRenderSetRemoveData.h"

#include "Render/Contracts/IRenderSetOwner.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"

ZRedoUndoRenderSetRemoveData::ZRedoUndoRenderSetRemoveData(ZRenderSet* set, const ZDataToken& token,
                                                           const QString& name)
    : ZRenderSetRedoUndoAddOrRemoveRenderer(set, token, BuildText(set, token, name))
{
}

void ZRedoUndoRenderSetRemoveData::redo()
{
    ZRenderSet* set = GetRenderSet();
    if (!set)
        return;
    TakeFromSet();
    IRenderSetOwner* owner = set->GetPlotArea();
    if (owner) {
        // The owner hears of each renderer after it was taken, which is why the loop reads the
        // held list.
        for (ZTwoDimensionDataRender* renderer : GetHeldRenderers())
            owner->OnRenderSetRendererRemoved(set, renderer, true);
        owner->OnRenderSetDataSetDeleted(set, GetToken(), true);
    }
    // A token with a measurement id but no data set id names a whole measurement. A token for one
    // run has both, so the set's measurements stay untouched.
    const bool measurement = !GetToken().GetEUID().isNull() && GetToken().GetDataSetID().isNull();
    m_tokenRemoved = measurement && set->ContainsToken(GetToken());
    if (m_tokenRemoved)
        set->RemoveDataTokenAndNotify(GetToken());
}

void ZRedoUndoRenderSetRemoveData::undo()
{
    ZRenderSet* set = GetRenderSet();
    if (!set)
        return;
    GiveBackToSet();
    if (m_tokenRemoved) {
        set->AddDataToken(GetToken(), false, false, ZAvailableDataSetList(), false);
        m_tokenRemoved = false;
    }
    // Last, so that the returned renderers and token cannot move the ranges afterwards.
    RestoreAxes();
}
