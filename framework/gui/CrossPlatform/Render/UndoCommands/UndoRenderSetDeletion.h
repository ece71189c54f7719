#pragma once

#include <QPointer>
#include <QUndoCommand>

class ZPlotArea;
class ZRenderSet;

// Takes a render set off its plot area and deactivates it (redo: its
// renderers hidden with their states kept, the plot told of the removal of
// its measurements) and gives the same set back, reactivated (undo). The
// plot's owner hears of both. While the set is off the plot the step owns it
// and deletes it (running its destructor) when the step dies.
class UndoRenderSetDeletion : public QUndoCommand
{
public:
    UndoRenderSetDeletion(ZPlotArea* plotArea, ZRenderSet* set);
    ~UndoRenderSetDeletion() override;

    void redo() override;
    void undo() override;

    bool OwnsRenderSet() const { return m_ownsSet; }

private:
    QPointer<ZPlotArea> m_plotArea;
    ZRenderSet* m_set = nullptr;
    bool m_ownsSet = false;
};
