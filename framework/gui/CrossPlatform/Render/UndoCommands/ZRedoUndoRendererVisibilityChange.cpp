/*
 * Extends the show-property step with the active flag: each direction lets the base class change
 * the property first, then writes the flag and applies it.
 */
#include "Render/UndoCommands/ZRedoUndoRendererVisibilityChange.h"

#include "Render/TwoDimension/ZDataRenderBasicProperties.h"

ZRedoUndoRendererVisibilityChange::ZRedoUndoRendererVisibilityChange(ZDataRenderBasicProperties* target,
                                                                     bool visible)
    : ZRedoUndoBasicPropertyChange(target, ZDataRenderBasicProperties::ShowRendererId, visible),
      m_visible(visible), m_oldActive(target ? target->active : false)
{
}

void ZRedoUndoRendererVisibilityChange::redo()
{
    ZRedoUndoBasicPropertyChange::redo();
    if (ZDataRenderBasicProperties* target = GetTarget()) {
        // ApplyActive comes after the assignment, since it takes no argument and has the flag to
        // go by.
        target->active = m_visible;
        target->ApplyActive();
    }
}

void ZRedoUndoRendererVisibilityChange::undo()
{
    ZRedoUndoBasicPropertyChange::undo();
    if (ZDataRenderBasicProperties* target = GetTarget()) {
        // The old flag is kept apart from visibility: a renderer that was shown but inactive is
        // inactive again after undo.
        target->active = m_oldActive;
        target->ApplyActive();
    }
}
