/*
 * Applies a lock flag to one of an axis's two locks, chosen at construction. The caller passes in
 * the plot area's shared locks as they were before the change, since nothing here reads them.
 */
#include "Plot/UndoRedoLockAxis.h"

#include "Plot/IAxisPlotArea.h"
#include "Plot/ZLinearAxis.h"

UndoRedoLockAxis::UndoRedoLockAxis(Lock which, IAxisPlotArea* plot, ZLinearAxis* axis, bool lock,
                                   bool originLocked, bool scalesLocked)
    : m_which(which), m_plot(plot), m_axis(axis), m_lock(lock), m_originLocked(originLocked),
      m_scalesLocked(scalesLocked)
{
}

void UndoRedoLockAxis::Apply(bool locked)
{
    auto* axis = static_cast<ZLinearAxis*>(m_axis.data());
    if (!axis)
        return;
    if (m_which == Translation)
        axis->SetTranslationLocked(locked);
    else
        axis->SetScalingLocked(locked);
}

void UndoRedoLockAxis::redo()
{
    Apply(m_lock);
}

void UndoRedoLockAxis::undo()
{
    // The shared locks are written last, so the saved values stand, even if the axis is gone.
    Apply(!m_lock);
    if (m_plot) {
        m_plot->SetOriginLockedForMultiAxis(m_originLocked);
        m_plot->SetScalesLockedForMultiAxis(m_scalesLocked);
    }
}
