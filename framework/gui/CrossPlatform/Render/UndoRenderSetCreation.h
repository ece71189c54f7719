#pragma once

#include "DataStore/Values/ZDataToken.h"

#include <QPointer>
#include <QUndoCommand>

class ZPlotArea;
class ZRenderSet;

// Adds a new render set to its plot area (redo) and takes it off again
// (undo). While the set is off the plot the command owns it and deletes it
// when destroyed.
class UndoRenderSetCreation : public QUndoCommand
{
public:
    UndoRenderSetCreation(ZPlotArea* plotArea, const ZDataToken& token, ZRenderSet* set);
    ~UndoRenderSetCreation() override;

    void redo() override;
    void undo() override;

    // The data token the set was created for (the null token for an empty set).
    const ZDataToken& GetToken() const { return m_token; }

private:
    QPointer<ZPlotArea> m_plotArea;
    ZDataToken m_token;
    ZRenderSet* m_set = nullptr;
    bool m_placed = false;
};
