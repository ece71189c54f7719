#pragma once

#include "Render/UndoCommands/ZRedoUndoBasicPropertyChange.h"

// Shows or hides a renderer as an undo step, and makes it active or inactive
// with it (the active flag before the command comes back on undo).
class ZRedoUndoRendererVisibilityChange : public ZRedoUndoBasicPropertyChange
{
public:
    ZRedoUndoRendererVisibilityChange(ZDataRenderBasicProperties* target, bool visible);

    void redo() override;
    void undo() override;

private:
    bool m_visible;
    bool m_oldActive;
};
