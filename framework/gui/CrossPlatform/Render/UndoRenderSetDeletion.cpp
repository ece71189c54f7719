/*
 * Takes a render set off its plot area and puts the same object back, with m_held marking the time
 * in which the command owns it and must delete it.
 */
#include "Render/UndoRenderSetDeletion.h"

#include "Render/ZPlotArea.h"
#include "Render/ZRenderSet.h"

UndoRenderSetDeletion::UndoRenderSetDeletion(ZPlotArea* plotArea, ZRenderSet* set)
    : m_plotArea(plotArea), m_set(set)
{
    if (set)
        setText(set->GetDeletionText());
}

UndoRenderSetDeletion::~UndoRenderSetDeletion()
{
    if (m_held)
        delete m_set;
}

void UndoRenderSetDeletion::redo()
{
    if (!m_plotArea || !m_set || m_held)
        return;
    // Ownership passes only if the removal succeeds; the link to the plot is then cut, so a held
    // set does not point at a plot area that may go first.
    if (m_plotArea->RemoveRenderSet(m_set)) {
        m_set->SetPlotArea(nullptr);
        m_held = true;
    }
}

void UndoRenderSetDeletion::undo()
{
    if (!m_plotArea || !m_set || !m_held)
        return;
    m_plotArea->AddRenderSet(m_set);
    m_held = false;
}
