#pragma once

#include <QPointer>
#include <QUndoCommand>

class ZPlotArea;
class ZRenderSet;

// Takes a render set off its plot area (redo) and gives the same set back
// (undo). While the set is off the plot the command owns it and deletes it
// (running its destructor) when destroyed.
class UndoRenderSetDeletion : public QUndoCommand
{
public:
    UndoRenderSetDeletion(ZPlotArea* plotArea, ZRenderSet* set);
    ~UndoRenderSetDeletion() override;

    void redo() override;
    void undo() override;

private:
    QPointer<ZPlotArea> m_plotArea;
    ZRenderSet* m_set = nullptr;
    bool m_held = false;
};
