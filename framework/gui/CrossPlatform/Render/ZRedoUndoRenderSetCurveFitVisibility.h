#pragma once

#include "Render/ZRenderSetActiveRenderersStep.h"

// Shows or hides the curve fits of a render set's active renderers and sets
// the plot-wide show-curve-fits value (redo); undo applies the opposite.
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
};
