/*
 * Makes an adapter change on a render set undoable. The constructor records the set, both axis
 * scales and the descriptor that reverses the change; redo applies the requested descriptor and
 * undo the reversing one. The recording has to come before the first redo, because afterwards the
 * former adapter and scales can no longer be read.
 */
#include "Render/ZRedoUndoRenderSetAdapterChange.h"

#include "Plot/ZLinearAxis.h"
#include "Render/ZRenderSet.h"

ZRedoUndoRenderSetAdapterChange::ZRedoUndoRenderSetAdapterChange(ZRenderSet* set,
                                                                 const ZDataAdapterDescriptor& descriptor)
    : m_descriptor(descriptor)
{
    setText(QStringLiteral("Adapter Change"));
    if (!set)
        return;
    m_set = set->GetWeakReference();
    m_dependentAxis = set->GetDependentAxis();
    m_independentAxis = set->GetIndependentAxis();
    if (m_dependentAxis)
        m_dependentBefore = m_dependentAxis->GetScaleState();
    if (m_independentAxis)
        m_independentBefore = m_independentAxis->GetScaleState();
    if (!set->GetActiveRenderers().isEmpty()) {
        ZDataAdapterDescriptor found;
        set->GetAdapterDescriptor(1, descriptor.type, found);
        m_inverse =
            ZDataAdapterDescriptor::MakeInverseAdapterDescriptor(descriptor.action, descriptor.type, found);
    }
}

ZRenderSet* ZRedoUndoRenderSetAdapterChange::GetRenderSet() const
{
    // The shared object is a pointer to the set, not the set itself, so locking it does not
    // prolong the set's life.
    const std::shared_ptr<ZRenderSet*> set = m_set.lock();
    return set ? *set : nullptr;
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
    // The scales go back after the adapter, so that they win over any scaling the adapter change
    // sets off.
    if (m_independentAxis)
        m_independentAxis->SetScaleState(m_independentBefore);
    if (m_dependentAxis)
        m_dependentAxis->SetScaleState(m_dependentBefore);
}
