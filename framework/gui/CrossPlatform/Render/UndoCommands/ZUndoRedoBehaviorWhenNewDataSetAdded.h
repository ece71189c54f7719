#pragma once

#include <QPointer>
#include <QUndoCommand>

class ZPlotArea;

// Changes which runs a plot shows when a measurement gains a data set.
class ZUndoRedoBehaviorWhenNewDataSetAdded : public QUndoCommand
{
public:
    ZUndoRedoBehaviorWhenNewDataSetAdded(ZPlotArea* plotArea, int newValue, int oldValue);

    void redo() override;
    void undo() override;

private:
    QPointer<ZPlotArea> m_plotArea;
    int m_newValue = 0;
    int m_oldValue = 0;
};
