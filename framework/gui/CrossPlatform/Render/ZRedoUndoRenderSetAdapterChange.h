#pragma once

#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "Plot/ZScaleState.h"

#include <QPointer>
#include <QUndoCommand>
#include <memory>

class ZLinearAxis;
class ZRenderSet;

// Adds, removes or sets an adapter on the dependent input of a render set's
// renderers (redo) and applies the change that reverses it, with both axes
// as they were when the step was built (undo). The requested descriptor is
// kept whole, all three parameters included. The reverse is worked out when
// the step is built from the adapter of the same type then on the renderers'
// dependent input; a set without renderers gets the empty descriptor, whose
// undo changes no adapter. A set that is gone is skipped.
class ZRedoUndoRenderSetAdapterChange : public QUndoCommand
{
public:
    ZRedoUndoRenderSetAdapterChange(ZRenderSet* set, const ZDataAdapterDescriptor& descriptor);

    void redo() override;
    void undo() override;

    const ZDataAdapterDescriptor& GetDescriptor() const { return m_descriptor; }
    const ZDataAdapterDescriptor& GetInverseDescriptor() const { return m_inverse; }

private:
    ZRenderSet* GetRenderSet() const;

    std::weak_ptr<ZRenderSet*> m_set;
    QPointer<ZLinearAxis> m_dependentAxis;
    QPointer<ZLinearAxis> m_independentAxis;
    ZScaleState m_dependentBefore;
    ZScaleState m_independentBefore;
    ZDataAdapterDescriptor m_descriptor;
    ZDataAdapterDescriptor m_inverse;
};
