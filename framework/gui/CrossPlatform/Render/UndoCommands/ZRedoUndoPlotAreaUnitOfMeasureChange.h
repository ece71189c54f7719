#pragma once

#include "Plot/ZScaleState.h"

#include <QPointer>
#include <QString>
#include <QUndoCommand>

class ZPlotArea;

// Changes the unit of a plot's independent measurement on the axis and
// every render set (redo) and puts the old unit back with the axis's range
// as it was (undo).
class ZRedoUndoPlotAreaUnitOfMeasureChange : public QUndoCommand
{
public:
    ZRedoUndoPlotAreaUnitOfMeasureChange(ZPlotArea* plotArea, int newUnit, const QString& newUnitName);

    void redo() override;
    void undo() override;

    int GetOldUnit() const { return m_oldUnit; }

private:
    void Apply(int unit);

    QPointer<ZPlotArea> m_plotArea;
    int m_oldUnit = 0;
    int m_newUnit = 0;
    QString m_oldUnitName;
    QString m_newUnitName;
    ZScaleState m_scaleState;
    bool m_hasScaleState = false;
};
