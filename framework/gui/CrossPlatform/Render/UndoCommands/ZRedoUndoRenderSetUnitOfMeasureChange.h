#pragma once

#include "Render/UndoCommands/ZRenderSetAxesStep.h"

#include <QString>

// Changes the unit of a render set's dependent measurement (redo) and back,
// with both axes as they were when the command was built (undo). Never
// merges: two unit changes are two steps. A set that is gone is skipped.
class ZRedoUndoRenderSetUnitOfMeasureChange : public ZRenderSetAxesStep
{
public:
    ZRedoUndoRenderSetUnitOfMeasureChange(ZRenderSet* set, int newUnitType, const QString& newUnitName);

    void redo() override;
    void undo() override;

    int GetPreviousUnitType() const { return m_previousUnitType; }

private:
    int m_newUnitType = 0;
    QString m_newUnitName;
    int m_previousUnitType = 0;
    QString m_previousUnitName;
};
