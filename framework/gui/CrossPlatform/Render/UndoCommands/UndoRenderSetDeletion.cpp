/*
 * Passes one render set back and forth between its plot area and the undo step. m_ownsSet tells
 * which side holds it: it makes a second redo or undo in a row do nothing, and it decides whether
 * the destructor deletes the set.
 */
#include "Render/UndoCommands/UndoRenderSetDeletion.h"

#include "Render/Contracts/IPlotAreaOwner.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"

UndoRenderSetDeletion::UndoRenderSetDeletion(ZPlotArea* plotArea, ZRenderSet* set)
    : m_plotArea(plotArea), m_set(set)
{
    if (set)
        setText(set->GetDeletionText());
}

UndoRenderSetDeletion::~UndoRenderSetDeletion()
{
    if (!m_ownsSet || !m_set)
        return;
    // The plot area may be gone: the set must not reach it while it dies.
    m_set->SetPlotArea(nullptr);
    delete m_set;
}

void UndoRenderSetDeletion::redo()
{
    if (!m_plotArea || !m_set || m_ownsSet)
        return;
    m_plotArea->RemoveRenderSet(m_set);
    m_set->DisableReactions();
    m_ownsSet = true;
    // The owner is told last, when the plot and m_ownsSet already agree on who holds the set.
    if (IPlotAreaOwner* owner = m_plotArea->GetOwner())
        owner->OnRenderSetRemoved(m_plotArea, m_set);
}

void UndoRenderSetDeletion::undo()
{
    if (!m_plotArea || !m_set || !m_ownsSet)
        return;
    m_plotArea->AddRenderSet(m_set);
    m_set->EnableReactions();
    m_ownsSet = false;
    if (IPlotAreaOwner* owner = m_plotArea->GetOwner())
        owner->OnRenderSetRestored(m_plotArea, m_set);
}
