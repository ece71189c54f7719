#pragma once

#include "Render/UndoCommands/ZRedoUndoRenderSetDependentMeasurementChange.h"

#include <QPointer>

class ZPlotArea;

// Puts a render set the plot area has just made (with its dependent axis)
// onto the plot and gives it its first measurement (redo); undo takes the
// measurement's renderers back and the set off the plot. While the set is
// off the plot the step owns it and deletes it when the step dies (the stack
// cleared, or the redo branch cut off).
class UndoRenderSetCreation : public ZRedoUndoRenderSetDependentMeasurementChange
{
public:
    // token: the set's first measurement; the null token for an empty set.
    UndoRenderSetCreation(ZPlotArea* plotArea, const ZDataToken& token, ZRenderSet* set);
    ~UndoRenderSetCreation() override;

    void redo() override;
    void undo() override;

    bool OwnsRenderSet() const { return m_ownsSet; }

private:
    QPointer<ZPlotArea> m_plotArea;
    ZRenderSet* m_createdSet = nullptr;
    bool m_ownsSet = false;
};
