#pragma once

#include "Render/UndoCommands/ZRedoUndoRenderSetMeasurementChange.h"

// Makes a render set's renderers follow another independent measurement
// (redo) and the previous one (undo). It takes no renderers and restores no
// ranges: the plot area's own step in the same macro moves the axis.
class ZRedoUndoRenderSetIndependentMeasurementChange : public ZRedoUndoRenderSetMeasurementChange
{
public:
    // A null previousIndependent stands for the plot's independent token now.
    ZRedoUndoRenderSetIndependentMeasurementChange(ZRenderSet* set, const ZDataToken& newToken,
                                                   const ZDataToken& previousIndependent,
                                                   const QString& newName);

    void redo() override;
    void undo() override;
};
