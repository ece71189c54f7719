#pragma once

#include "Render/RenderSets/ZAvailableDataSetListItem.h"
#include "Render/UndoCommands/ZRenderSetRedoUndoAddOrRemoveRenderer.h"

// Brings a measurement (or one run) the set does not show yet onto the set:
// the first redo creates its renderers (for the runs in the plot owner's
// list, when the owner keeps one, read when the step is built); undo takes them out and holds them
// and puts the axes back; a later redo returns the very same renderers.
class ZRedoUndoRenderSetAddData : public ZRenderSetRedoUndoAddOrRemoveRenderer
{
public:
    // name: the measurement's name for the text.
    ZRedoUndoRenderSetAddData(ZRenderSet* set, const ZDataToken& token, const QString& name);

    void redo() override;
    void undo() override;

private:
    ZAvailableDataSetList m_ownerDataSets;
    bool m_ownerListValid = false;
    bool m_done = false;
    bool m_measurementWasShown = false;
};
