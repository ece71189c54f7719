/*
 * Removes whichever dependent axis the usage names at redo and keeps it for undo, with m_held
 * marking the time the command must delete it.
 */
#include "Render/UndoCommands/UndoLinearAxisDelete.h"

#include "Plot/ZLinearAxis.h"
#include "Render/PlotArea/ZPlotArea.h"

UndoLinearAxisDelete::UndoLinearAxisDelete(ZPlotArea* plotArea, const ZAxisUsage& usage)
    : m_plotArea(plotArea), m_usage(usage)
{
    if (plotArea)
        setText(plotArea->GetUIText(ZPlotAreaUITextProvider::LinearAxisDeletion));
}

UndoLinearAxisDelete::~UndoLinearAxisDelete()
{
    if (m_held)
        delete m_axis.data();
}

void UndoLinearAxisDelete::redo()
{
    if (!m_plotArea)
        return;
    ZLinearAxis* axis = m_plotArea->RemoveDependentAxis(m_usage);
    // With nothing removed, m_held stays false and undo does nothing.
    if (!axis)
        return;
    m_axis = axis;
    axis->hide();
    m_held = true;
}

void UndoLinearAxisDelete::undo()
{
    if (!m_plotArea || !m_axis || !m_held)
        return;
    m_plotArea->AddDependentAxis(m_axis, m_usage);
    m_axis->show();
    m_held = false;
}
