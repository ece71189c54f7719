/*
 * Applies a descriptor to the dependent input of one render set, with an inverse worked out before
 * anything has changed. Undo applies that inverse and then has the base class restore the axes.
 */
#include "Render/UndoCommands/ZRedoUndoRenderSetAdapterChange.h"

#include "Plot/ZLinearAxis.h"
#include "Render/RenderSets/ZRenderSet.h"

ZRedoUndoRenderSetAdapterChange::ZRedoUndoRenderSetAdapterChange(ZRenderSet* set,
                                                                 const ZDataAdapterDescriptor& descriptor)
    : ZRenderSetAxesStep(set), m_descriptor(descriptor)
{
    setText(QStringLiteral("Adapter Change"));
    if (!set)
        return;
    if (!set->GetActiveRenderers().isEmpty()) {
        ZDataAdapterDescriptor found;
        // Input 1 is the dependent one. The search is for the requested type, so the inverse is
        // built from an adapter of the same kind.
        set->GetAdapterDescriptor(1, descriptor.type, found);
        m_inverse =
            ZDataAdapterDescriptor::MakeInverseAdapterDescriptor(descriptor.action, descriptor.type, found);
    }
}

void ZRedoUndoRenderSetAdapterChange::redo()
{
    if (ZRenderSet* set = GetRenderSet())
        set->ApplyDependentAdapterDescriptor(m_descriptor);
}

void ZRedoUndoRenderSetAdapterChange::undo()
{
    ZRenderSet* set = GetRenderSet();
    if (!set)
        return;
    set->ApplyDependentAdapterDescriptor(m_inverse);
    RestoreAxes();
}
