/*
 * Drives both directions of the visibility step through one helper: it hands the renderers that
 * still exist to the set together with one value, the requested one on redo and the one read at
 * construction on undo.
 */
#include "Render/UndoCommands/ZRedoUndoRenderSetCurveFitVisibility.h"

ZRedoUndoRenderSetCurveFitVisibility::ZRedoUndoRenderSetCurveFitVisibility(ZRenderSet* set, bool show,
                                                                           const QString& text)
    : ZRenderSetActiveRenderersStep(set, text), m_show(show),
      m_previous(set && set->GetPlotArea() ? set->AreCurveFitsShown() : !show)
{
}

void ZRedoUndoRenderSetCurveFitVisibility::redo()
{
    Apply(m_show);
}

void ZRedoUndoRenderSetCurveFitVisibility::undo()
{
    Apply(m_previous);
}

void ZRedoUndoRenderSetCurveFitVisibility::Apply(bool show)
{
    // The same value goes to all listed renderers; with the set gone neither they nor the plot are
    // touched.
    if (ZRenderSet* set = GetRenderSet())
        set->SetCurveFitVisibility(GetLiveRenderers(), show);
}
