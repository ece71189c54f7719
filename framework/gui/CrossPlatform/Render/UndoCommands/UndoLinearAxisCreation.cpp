/*
 * Adds a ready-made dependent axis to a plot area, with m_placed deciding who deletes it: the
 * command does so before the first redo and after an undo.
 */
#include "Render/UndoCommands/UndoLinearAxisCreation.h"

#include "Plot/ZLinearAxis.h"
#include "Render/PlotArea/ZPlotArea.h"

UndoLinearAxisCreation::UndoLinearAxisCreation(ZPlotArea* plotArea, ZLinearAxis* axis,
                                               const ZAxisUsage& usage)
    : m_plotArea(plotArea), m_axis(axis), m_usage(usage)
{
    if (plotArea)
        setText(plotArea->GetUIText(ZPlotAreaUITextProvider::LinearAxisCreation));
}

UndoLinearAxisCreation::~UndoLinearAxisCreation()
{
    if (!m_placed)
        delete m_axis.data();
}

void UndoLinearAxisCreation::redo()
{
    if (!m_plotArea || !m_axis)
        return;
    m_plotArea->AddDependentAxis(m_axis, m_usage);
    m_placed = true;
}

void UndoLinearAxisCreation::undo()
{
    if (!m_plotArea || !m_axis)
        return;
    // Ownership returns only if the plot gave back this very axis.
    if (m_plotArea->RemoveDependentAxis(m_usage) == m_axis)
        m_placed = false;
}
