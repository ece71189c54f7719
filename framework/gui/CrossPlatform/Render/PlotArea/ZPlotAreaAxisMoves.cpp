/*
 * Applies one axis's change, or one drag, to the other axes of the plot. Each operation collects
 * the axes into a local list and loops over it. A drag calls TranslateByPixels as it moves, which
 * keeps a pending change on the axes up to date, and PushPendingChanges or DiscardPendingChanges
 * then settles those changes.
 */
#include "Render/PlotArea/ZPlotAreaAxisMoves.h"

#include "Plot/ZLinearAxis.h"

ZPlotAreaAxisMoves::ZPlotAreaAxisMoves(ZPlotArea& owner) : m_plot(owner) {}

QList<ZLinearAxis*> ZPlotAreaAxisMoves::AllAxes() const
{
    QList<ZLinearAxis*> axes = m_plot.m_leftAxes;
    axes.append(m_plot.m_rightAxes);
    if (m_plot.m_independentAxis)
        axes.append(m_plot.m_independentAxis);
    return axes;
}

void ZPlotAreaAxisMoves::FollowDependent(int type, ZLinearAxis* axis)
{
    QList<ZLinearAxis*> axes;
    m_plot.GetDependentAxes(axes);
    const bool translation = type == ZLinearAxis::TranslatedType;
    for (ZLinearAxis* other : axes) {
        // The lock holds an axis still for translations only; a range change reaches locked axes
        // too. The source axis is skipped so that it does not sync with itself.
        if (other != axis && !(translation && other->GetTranslationLocked()))
            other->SyncWithAxis(type, axis);
    }
    m_plot.m_dataArea.RecomputeGridlines();
}

// Unlike FollowDependent this ignores translation locks, as it always passes a range change.
void ZPlotAreaAxisMoves::CopyScaleOf(ZLinearAxis* axis)
{
    QList<ZLinearAxis*> axes;
    m_plot.GetDependentAxes(axes);
    for (ZLinearAxis* other : axes) {
        if (other != axis)
            other->SyncWithAxisCopyingScale(ZLinearAxis::RangeChangedType, axis);
    }
    m_plot.m_dataArea.RecomputeGridlines();
}

bool ZPlotAreaAxisMoves::TranslateByPixels(double pixels, bool independent)
{
    // The pending change records the state after the move, so the step a
    // drag pushes ends where the drag ended.
    if (independent) {
        ZLinearAxis* axis = m_plot.m_independentAxis;
        if (!axis || axis->GetTranslationLocked())
            return false;
        const bool moved = axis->TranslateByPixels(pixels, true);
        axis->UpdatePendingAfterState();
        return moved;
    }
    bool moved = false;
    QList<ZLinearAxis*> axes;
    m_plot.GetDependentAxes(axes);
    for (ZLinearAxis* axis : axes) {
        if (axis->GetTranslationLocked())
            continue;
        // One moving axis is enough for true: with one locked, one unmoved and one moved axis the
        // result is true. The pending state is updated for the unmoved one as well.
        if (axis->TranslateByPixels(pixels, true))
            moved = true;
        axis->UpdatePendingAfterState();
    }
    return moved;
}

void ZPlotAreaAxisMoves::PushPendingChanges()
{
    // Covers locked axes and both directions, whichever way the drag went.
    for (ZLinearAxis* axis : AllAxes())
        axis->PushPendingChange();
}

void ZPlotAreaAxisMoves::DiscardPendingChanges()
{
    for (ZLinearAxis* axis : AllAxes())
        axis->DiscardPendingChange();
}
