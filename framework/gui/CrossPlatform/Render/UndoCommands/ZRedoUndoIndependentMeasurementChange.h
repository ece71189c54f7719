#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "Plot/ZScaleState.h"

#include <QPointer>
#include <QString>
#include <QUndoCommand>

class ZPlotArea;

// Changes the measurement on a plot's independent axis (redo) and puts the
// old one back with the axis's range as it was (undo).
class ZRedoUndoIndependentMeasurementChange : public QUndoCommand
{
public:
    // A null replaced token stands for the plot's current independent token.
    ZRedoUndoIndependentMeasurementChange(ZPlotArea* plotArea, const ZDataToken& newToken,
                                          const ZDataToken& replacedToken);

    void redo() override;
    void undo() override;

    const ZDataToken& GetOldToken() const { return m_oldToken; }
    const QString& GetOldMeasurementName() const { return m_oldName; }

private:
    QPointer<ZPlotArea> m_plotArea;
    ZDataToken m_oldToken;
    ZDataToken m_newToken;
    QString m_oldName;
    ZScaleState m_scaleState;
    bool m_hasScaleState = false;
};
