#pragma once

#include <QColor>
#include <QPointer>
#include <QUndoCommand>

class ZDataRenderBasicProperties;

// Changes one renderer property (by id, 1 to 39) as an undo step. The value
// given is taken in the kind of the property (flag, integer, number or
// colour); the old value is read from the target at every redo, and each
// step runs only that property's own setter or Apply operation. A command
// for an id without a property, or a colour for a property that is not the
// base colour, does nothing. The text is the property's name. The target is
// not owned; a target that is a Qt object (a renderer) is watched, and the
// command does nothing once it is gone. Any other target must outlive the
// command.
class ZRedoUndoBasicPropertyChange : public QUndoCommand
{
public:
    ZRedoUndoBasicPropertyChange(ZDataRenderBasicProperties* target, int propertyId, bool value);
    ZRedoUndoBasicPropertyChange(ZDataRenderBasicProperties* target, int propertyId, int value);
    ZRedoUndoBasicPropertyChange(ZDataRenderBasicProperties* target, int propertyId, double value);
    ZRedoUndoBasicPropertyChange(ZDataRenderBasicProperties* target, int propertyId, const QColor& value);

    void redo() override;
    void undo() override;

    int GetPropertyId() const { return m_propertyId; }

protected:
    ZDataRenderBasicProperties* GetTarget() const { return m_target; }

private:
    ZRedoUndoBasicPropertyChange(ZDataRenderBasicProperties* target, int propertyId);
    // The target's current value of the property.
    void ReadCurrent(double& number, QColor& color) const;
    // Sets the property and runs its own reaction.
    void Write(double number, const QColor& color);

    // The target while it lives: null once a watched target was destroyed.
    ZDataRenderBasicProperties* LiveTarget() const;

    ZDataRenderBasicProperties* m_target;
    QPointer<QObject> m_targetObject;
    bool m_watched = false;
    int m_propertyId;
    bool m_colorGiven = false;
    double m_newNumber = 0.0;
    double m_oldNumber = 0.0;
    QColor m_newColor;
    QColor m_oldColor;
};
