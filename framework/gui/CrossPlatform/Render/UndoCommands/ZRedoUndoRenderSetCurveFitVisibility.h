#pragma once

#include "Render/UndoCommands/ZRenderSetActiveRenderersStep.h"

// Shows or hides the curve fits of a render set's active renderers and sets
// the plot-wide show-curve-fits value (redo); undo applies the plot-wide
// value the step found when it was built (the opposite of the request when
// the set had no plot then), so undoing a request that changed nothing
// changes nothing.
class ZRedoUndoRenderSetCurveFitVisibility : public ZRenderSetActiveRenderersStep
{
public:
    ZRedoUndoRenderSetCurveFitVisibility(ZRenderSet* set, bool show, const QString& text);

    void redo() override;
    void undo() override;

    bool GetShow() const { return m_show; }

private:
    void Apply(bool show);

    bool m_show;
    bool m_previous;
};
