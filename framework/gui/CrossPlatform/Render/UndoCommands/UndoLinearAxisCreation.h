#pragma once

#include "Render/PlotArea/ZAxisUsage.h"

#include <QPointer>
#include <QUndoCommand>

#include "Plot/ZLinearAxis.h"
class ZPlotArea;

// Places a new dependent axis on a plot area (redo) and takes it off again
// (undo). While the axis is off the plot the command owns it and deletes it
// when destroyed.
class UndoLinearAxisCreation : public QUndoCommand
{
public:
    UndoLinearAxisCreation(ZPlotArea* plotArea, ZLinearAxis* axis, const ZAxisUsage& usage);
    ~UndoLinearAxisCreation() override;

    void redo() override;
    void undo() override;

private:
    QPointer<ZPlotArea> m_plotArea;
    QPointer<ZLinearAxis> m_axis;
    ZAxisUsage m_usage;
    bool m_placed = false;
};
