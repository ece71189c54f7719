/*
 * Adds a data token to a render set and keeps the renderers that undo takes out, so that a later
 * redo can return them. m_done alternates between the two steps and makes a repeated redo or undo
 * do nothing.
 */
#include "Render/UndoCommands/ZRedoUndoRenderSetAddData.h"

#include "Render/Contracts/IRenderSetOwner.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"

ZRedoUndoRenderSetAddData::ZRedoUndoRenderSetAddData(ZRenderSet* set, const ZDataToken& token,
                                                     const QString& name)
    : ZRenderSetRedoUndoAddOrRemoveRenderer(set, token, BuildText(set, token, name))
{
    if (!set)
        return;
    // Must be asked before the first redo, since afterwards the step's own addition would make the
    // answer yes.
    m_measurementWasShown = set->ContainsToken(token.SourceOnly());
    if (IRenderSetOwner* owner = set->GetPlotArea())
        m_ownerListValid = owner->GetAvailableDataSets(m_ownerDataSets);
}

void ZRedoUndoRenderSetAddData::redo()
{
    ZRenderSet* set = GetRenderSet();
    if (!set || m_done)
        return;
    m_done = true;
    if (HoldsRenderers()) {
        GiveBackToSet();
        // Undo removes the measurement's token only if this step brought it, so only then is it
        // added again.
        if (!m_measurementWasShown)
            set->AddDataToken(GetToken().SourceOnly(), false, false, ZAvailableDataSetList(), false);
        return;
    }
    set->AddDataToken(GetToken(), true, m_ownerListValid, m_ownerDataSets, false);
}

void ZRedoUndoRenderSetAddData::undo()
{
    ZRenderSet* set = GetRenderSet();
    if (!set || !m_done)
        return;
    m_done = false;
    TakeFromSet();
    if (!m_measurementWasShown)
        set->RemoveDataTokenAndNotify(GetToken().SourceOnly());
    RestoreAxes();
}
