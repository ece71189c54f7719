#pragma once

#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "Render/UndoCommands/ZRenderSetAxesStep.h"

// Adds, removes or sets an adapter on the dependent input of a render set's
// renderers (redo) and applies the change that reverses it, with both axes
// as they were when the step was built (undo). The requested descriptor is
// kept whole, all three parameters included. The reverse is worked out when
// the step is built from the adapter of the same type then on the renderers'
// dependent input; a set without renderers gets the empty descriptor, whose
// undo changes no adapter. A set that is gone is skipped.
class ZRedoUndoRenderSetAdapterChange : public ZRenderSetAxesStep
{
public:
    ZRedoUndoRenderSetAdapterChange(ZRenderSet* set, const ZDataAdapterDescriptor& descriptor);

    void redo() override;
    void undo() override;

    const ZDataAdapterDescriptor& GetDescriptor() const { return m_descriptor; }
    const ZDataAdapterDescriptor& GetInverseDescriptor() const { return m_inverse; }

private:
    ZDataAdapterDescriptor m_descriptor;
    ZDataAdapterDescriptor m_inverse;
};
