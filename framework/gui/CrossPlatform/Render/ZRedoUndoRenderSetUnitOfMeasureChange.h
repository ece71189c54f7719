#pragma once

#include "Plot/ZScaleState.h"

#include <QPointer>
#include <QString>
#include <QUndoCommand>
#include <memory>

class ZLinearAxis;
class ZRenderSet;

// Changes the unit of a render set's dependent measurement (redo) and back,
// with both axes as they were when the command was built (undo). Never
// merges: two unit changes are two steps. A set that is gone is skipped.
class ZRedoUndoRenderSetUnitOfMeasureChange : public QUndoCommand
{
public:
    ZRedoUndoRenderSetUnitOfMeasureChange(ZRenderSet* set, int newUnitType, const QString& newUnitName);

    void redo() override;
    void undo() override;

    int GetPreviousUnitType() const { return m_previousUnitType; }

private:
    ZRenderSet* GetRenderSet() const;

    std::weak_ptr<ZRenderSet*> m_set;
    int m_newUnitType = 0;
    QString m_newUnitName;
    int m_previousUnitType = 0;
    QString m_previousUnitName;
    QPointer<ZLinearAxis> m_dependentAxis;
    QPointer<ZLinearAxis> m_independentAxis;
    ZScaleState m_dependentBefore;
    ZScaleState m_independentBefore;
};
