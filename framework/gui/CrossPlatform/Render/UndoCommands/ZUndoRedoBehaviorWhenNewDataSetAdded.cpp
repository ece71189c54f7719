/*
 * Sets a stored new value on the plot area on redo and a stored old value on undo; the caller
 * supplies both, since the constructor does not read the plot, and a plot area that is gone is
 * skipped.
 */
#include "Render/UndoCommands/ZUndoRedoBehaviorWhenNewDataSetAdded.h"

#include "Render/PlotArea/ZPlotArea.h"

ZUndoRedoBehaviorWhenNewDataSetAdded::ZUndoRedoBehaviorWhenNewDataSetAdded(ZPlotArea* plotArea, int newValue,
                                                                           int oldValue)
    : m_plotArea(plotArea), m_newValue(newValue), m_oldValue(oldValue)
{
}

void ZUndoRedoBehaviorWhenNewDataSetAdded::redo()
{
    if (m_plotArea)
        m_plotArea->SetBehaviorWhenNewDataSetAdded(m_newValue);
}

void ZUndoRedoBehaviorWhenNewDataSetAdded::undo()
{
    if (m_plotArea)
        m_plotArea->SetBehaviorWhenNewDataSetAdded(m_oldValue);
}
