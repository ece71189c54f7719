/*
 * Exchanges the plot's whole curve-fit selection between two snapshots. The old one is read at
 * construction, so build the step before changing the selection, or undo will return to the
 * changed state.
 */
#include "Render/UndoCommands/ZRedoUndoPlotAreaCurveFitUpdate.h"

#include "Render/PlotArea/ZPlotArea.h"

ZRedoUndoPlotAreaCurveFitUpdate::ZRedoUndoPlotAreaCurveFitUpdate(ZPlotArea* plotArea,
                                                                 const ZCurveFitSelections& selections)
    : m_plotArea(plotArea), m_new(selections)
{
    if (plotArea)
        m_old = plotArea->GetCurveFitSelections();
}

void ZRedoUndoPlotAreaCurveFitUpdate::redo()
{
    if (m_plotArea)
        m_plotArea->SetCurveFitSelections(m_new);
}

void ZRedoUndoPlotAreaCurveFitUpdate::undo()
{
    if (m_plotArea)
        m_plotArea->SetCurveFitSelections(m_old);
}
