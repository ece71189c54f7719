/*
 * Zooms the axes of a plot in the constructor and keeps one UndoLinearAxisChange per axis, to
 * which undo and redo are delegated. Each change is created before its axis is zoomed and records
 * the after-state once the zoom is done, and that order gives it both ends of the step. Merging
 * keeps the first command's before-states and reads the after-states again from the axes.
 */
#include "Render/UndoCommands/ZUndoPlotAreaMouseWheelZoom.h"

#include "Plot/UndoLinearAxisChange.h"
#include "Plot/ZLinearAxis.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"

ZUndoPlotAreaMouseWheelZoom::ZUndoPlotAreaMouseWheelZoom(ZPlotArea* plotArea, bool zoomDependent,
                                                         bool zoomIndependent, double factor,
                                                         const QPointF& anchor)
    : m_plotArea(plotArea), m_zoomDependent(zoomDependent), m_zoomIndependent(zoomIndependent),
      m_factor(factor), m_anchor(anchor)
{
    if (!plotArea)
        return;
    setText(plotArea->GetUIText(ZPlotAreaUITextProvider::MouseWheelZoom));
    // Moves the anchor from plot-area to data-area coordinates: a point at (150, 90) with the data
    // area's corner at (50, 20) becomes (100, 70).
    m_anchor -= plotArea->GetDataArea()->geometry().topLeft();

    // The check for an empty list also protects the front() call below, which needs at least one
    // change.
    if (m_zoomDependent && !plotArea->GetRenderSets().isEmpty()) {
        for (ZRenderSet* set : plotArea->GetRenderSets())
            m_dependentChanges.push_back(
                std::make_unique<UndoLinearAxisChange>(set->GetDependentAxis(), false, false));
        // All dependent axes are zoomed before the range notice goes out, so nobody reacting to it
        // sees some axes zoomed and others not. The after-states are captured in a further loop,
        // once the notice has been handled.
        for (const auto& change : m_dependentChanges)
            change->ZoomAboutPixel(m_factor, int(m_anchor.y()), false);
        m_dependentChanges.front()->NotifyRangeChanged();
        for (const auto& change : m_dependentChanges)
            change->CaptureAfterState();
    }
    if (m_zoomIndependent) {
        if (ZLinearAxis* axis = plotArea->GetIndependentAxis()) {
            m_independentChange = std::make_unique<UndoLinearAxisChange>(axis, false, false);
            m_independentChange->ZoomAboutPixel(m_factor, int(m_anchor.x()), true);
            m_independentChange->CaptureAfterState();
        }
    }
}

ZUndoPlotAreaMouseWheelZoom::~ZUndoPlotAreaMouseWheelZoom() = default;

void ZUndoPlotAreaMouseWheelZoom::redo()
{
    // The zoom was made when the command was built.
    if (!m_undoneOnce)
        return;
    // Reached only after an undo; running it on the push would apply the change to axes that the
    // constructor has already zoomed.
    if (m_zoomIndependent && m_independentChange)
        m_independentChange->redo();
    if (m_zoomDependent) {
        for (const auto& change : m_dependentChanges)
            change->redo();
    }
}

void ZUndoPlotAreaMouseWheelZoom::undo()
{
    if (m_zoomIndependent && m_independentChange)
        m_independentChange->undo();
    if (m_zoomDependent) {
        for (const auto& change : m_dependentChanges)
            change->undo();
    }
    // From now on the axes are back at their old scales, so the next redo has real work to do.
    m_undoneOnce = true;
}

void ZUndoPlotAreaMouseWheelZoom::CaptureAfterStates()
{
    if (m_zoomIndependent && m_independentChange)
        m_independentChange->CaptureAfterState();
    if (m_zoomDependent) {
        for (const auto& change : m_dependentChanges)
            change->CaptureAfterState();
    }
}

bool ZUndoPlotAreaMouseWheelZoom::mergeWith(const QUndoCommand* other)
{
    const auto* zoom = dynamic_cast<const ZUndoPlotAreaMouseWheelZoom*>(other);
    // Only zooms of the same plot and the same axes merge; otherwise undoing
    // one plot's zoom would lose another's.
    if (!zoom || zoom->m_plotArea != m_plotArea || zoom->m_zoomDependent != m_zoomDependent ||
        zoom->m_zoomIndependent != m_zoomIndependent)
        return false;
    // The newer command zoomed the axes when it was built, so reading them now picks up both
    // zooms. Three merged wheel steps thus undo in one go to the scales before the first.
    // Returning true lets the undo stack discard the newer command.
    CaptureAfterStates();
    return true;
}
