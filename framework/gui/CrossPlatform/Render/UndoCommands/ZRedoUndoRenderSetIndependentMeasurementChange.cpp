/*
 * Passes one of two independent tokens to the set, with the group and axis helpers of the base
 * class left unused, so redo and undo differ in nothing but the token.
 */
#include "Render/UndoCommands/ZRedoUndoRenderSetIndependentMeasurementChange.h"

#include "Render/RenderSets/ZRenderSet.h"

ZRedoUndoRenderSetIndependentMeasurementChange::ZRedoUndoRenderSetIndependentMeasurementChange(
    ZRenderSet* set, const ZDataToken& newToken, const ZDataToken& previousIndependent,
    const QString& newName)
    : ZRedoUndoRenderSetMeasurementChange(set, newToken, previousIndependent, newName)
{
    BuildText(ZRenderSetUITextProvider::ChangeIndependentAxis,
              ZRenderSetUITextProvider::ChangeIndependentAxisShowing, GetIndependentName());
}

void ZRedoUndoRenderSetIndependentMeasurementChange::redo()
{
    if (ZRenderSet* set = GetRenderSet())
        set->SetIndependentToken(GetNewToken(), false);
}

void ZRedoUndoRenderSetIndependentMeasurementChange::undo()
{
    // The base constructor has already replaced a null previous token by the set's own, so undo
    // returns to what was in use when the step was built.
    if (ZRenderSet* set = GetRenderSet())
        set->SetIndependentToken(GetPreviousIndependentToken(), false);
}
