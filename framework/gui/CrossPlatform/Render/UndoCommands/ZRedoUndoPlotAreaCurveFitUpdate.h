#pragma once

#include "Render/CurveFits/ZCurveFitSelections.h"

#include <QPointer>
#include <QUndoCommand>

class ZPlotArea;

// Sets a plot's curve-fit menu state (redo) and puts back the state it had
// when the step was built (undo). A plot that is gone is skipped.
class ZRedoUndoPlotAreaCurveFitUpdate : public QUndoCommand
{
public:
    ZRedoUndoPlotAreaCurveFitUpdate(ZPlotArea* plotArea, const ZCurveFitSelections& selections);

    void redo() override;
    void undo() override;

private:
    QPointer<ZPlotArea> m_plotArea;
    ZCurveFitSelections m_old;
    ZCurveFitSelections m_new;
};
