/*
 * Moves one render set onto and off a plot area, with m_placed telling which side owns it. The
 * flag makes a repeated redo or undo harmless and decides whether the destructor deletes the set.
 */
#include "Render/UndoRenderSetCreation.h"

#include "Render/ZPlotArea.h"
#include "Render/ZRenderSet.h"

UndoRenderSetCreation::UndoRenderSetCreation(ZPlotArea* plotArea, const ZDataToken& token, ZRenderSet* set)
    : m_plotArea(plotArea), m_token(token), m_set(set)
{
    if (set)
        setText(set->GetCreationText());
}

UndoRenderSetCreation::~UndoRenderSetCreation()
{
    if (!m_placed)
        delete m_set;
}

void UndoRenderSetCreation::redo()
{
    if (!m_plotArea || !m_set || m_placed)
        return;
    m_plotArea->AddRenderSet(m_set);
    m_placed = true;
}

void UndoRenderSetCreation::undo()
{
    if (!m_plotArea || !m_set || !m_placed)
        return;
    // If the removal is refused the flag stays true, so the destructor leaves the set to the plot.
    if (m_plotArea->RemoveRenderSet(m_set))
        m_placed = false;
}
