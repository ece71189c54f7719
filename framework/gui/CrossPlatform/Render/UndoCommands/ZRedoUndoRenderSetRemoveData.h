#pragma once

#include "Render/UndoCommands/ZRenderSetRedoUndoAddOrRemoveRenderer.h"

// Takes a measurement's (or one run's) renderers out of a render set and
// holds them (redo); gives the very same renderers back and puts the axes as
// they were before the removal (undo). A measurement token also leaves and
// rejoins the set's measurements. Held renderers die with the command.
class ZRedoUndoRenderSetRemoveData : public ZRenderSetRedoUndoAddOrRemoveRenderer
{
public:
    // name: the measurement's name for the text.
    ZRedoUndoRenderSetRemoveData(ZRenderSet* set, const ZDataToken& token, const QString& name);

    void redo() override;
    void undo() override;

private:
    bool m_tokenRemoved = false;
};
