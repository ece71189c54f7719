/*
 * Wraps the base class's measurement change in adding and removing the render set, with m_ownsSet
 * passing ownership between plot and command. It starts false, so a command never undone does not
 * delete the set.
 */
#include "Render/UndoCommands/UndoRenderSetCreation.h"

#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"

UndoRenderSetCreation::UndoRenderSetCreation(ZPlotArea* plotArea, const ZDataToken& token, ZRenderSet* set)
    : ZRedoUndoRenderSetDependentMeasurementChange(set, token, ZDataToken::DefaultToken(), QString(), false),
      m_plotArea(plotArea), m_createdSet(set)
{
    if (set)
        setText(set->GetCreationText());
}

UndoRenderSetCreation::~UndoRenderSetCreation()
{
    if (!m_ownsSet || !m_createdSet)
        return;
    // Detaches the set before it is deleted.
    m_createdSet->SetPlotArea(nullptr);
    delete m_createdSet;
}

void UndoRenderSetCreation::redo()
{
    if (!m_plotArea || !m_createdSet)
        return;
    // The set joins the plot before its measurement is applied; undo runs the reverse order.
    m_plotArea->AddRenderSet(m_createdSet);
    ZRedoUndoRenderSetDependentMeasurementChange::redo();
    m_ownsSet = false;
}

void UndoRenderSetCreation::undo()
{
    if (!m_plotArea || !m_createdSet)
        return;
    ZRedoUndoRenderSetDependentMeasurementChange::undo();
    m_plotArea->RemoveRenderSet(m_createdSet);
    m_ownsSet = true;
}
