/*
 * Sends one adapter descriptor to input 0 of the plot's render sets: the requested one on redo,
 * the inverse computed at construction on undo.
 */
#include "Render/UndoCommands/ZRedoUndoPlotAreaAdapterChange.h"

#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"

ZRedoUndoPlotAreaAdapterChange::ZRedoUndoPlotAreaAdapterChange(ZPlotArea* plotArea,
                                                               const ZDataAdapterDescriptor& descriptor)
    : m_plotArea(plotArea), m_descriptor(descriptor)
{
    setText(QStringLiteral("!Adapter Change!"));
    if (!plotArea || !plotArea->GetIndependentAxis())
        return;
    // The first set with active renderers stands for the whole plot, so the loop stops there and
    // its inverse later goes to every set. When no set has any, m_inverse stays as
    // default-constructed.
    for (ZRenderSet* set : plotArea->GetRenderSets()) {
        if (set->GetActiveRenderers().isEmpty())
            continue;
        ZDataAdapterDescriptor found;
        set->GetAdapterDescriptor(0, descriptor.type, found);
        m_inverse =
            ZDataAdapterDescriptor::MakeInverseAdapterDescriptor(descriptor.action, descriptor.type, found);
        break;
    }
}

void ZRedoUndoPlotAreaAdapterChange::Apply(const ZDataAdapterDescriptor& descriptor)
{
    // Checked again on each step, because the plot or its axis may have gone since construction.
    if (!m_plotArea || !m_plotArea->GetIndependentAxis())
        return;
    for (ZRenderSet* set : m_plotArea->GetRenderSets())
        set->ApplyAdapterDescriptor(0, descriptor);
}

void ZRedoUndoPlotAreaAdapterChange::redo()
{
    Apply(m_descriptor);
}

void ZRedoUndoPlotAreaAdapterChange::undo()
{
    Apply(m_inverse);
}
