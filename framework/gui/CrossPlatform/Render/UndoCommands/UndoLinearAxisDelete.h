#pragma once

#include "Render/PlotArea/ZAxisUsage.h"

#include <QPointer>
#include <QUndoCommand>

#include "Plot/ZLinearAxis.h"
class ZPlotArea;

// Takes a dependent axis off its plot area (redo) and puts the same axis back
// at the same usage (undo). While the axis is off the plot the command owns
// it (hidden) and deletes it when destroyed.
class UndoLinearAxisDelete : public QUndoCommand
{
public:
    UndoLinearAxisDelete(ZPlotArea* plotArea, const ZAxisUsage& usage);
    ~UndoLinearAxisDelete() override;

    void redo() override;
    void undo() override;

    // The removed axis; null until the first redo.
    ZLinearAxis* GetAxis() const { return m_axis.data(); }

private:
    QPointer<ZPlotArea> m_plotArea;
    QPointer<ZLinearAxis> m_axis;
    ZAxisUsage m_usage;
    bool m_held = false;
};
