#pragma once

#include <QPointer>
#include <QUndoCommand>

class ZLinearAxis;

// Sets an axis's range as an undo step; undo gives back the range the axis
// had when the command was made.
class UndoRedoSetMinAndMaxAxisValues : public QUndoCommand
{
public:
    UndoRedoSetMinAndMaxAxisValues(ZLinearAxis* axis, double minimum, double maximum);

    void redo() override;
    void undo() override;

private:
    QPointer<QObject> m_axis;
    double m_minimum;
    double m_maximum;
    double m_oldMinimum = 0.0;
    double m_oldMaximum = 1.0;
};
