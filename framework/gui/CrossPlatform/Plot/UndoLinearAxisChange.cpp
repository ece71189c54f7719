/*
 * Snapshots an axis's scale state on construction, so the command must be built before the axis
 * changes. CaptureAfterState then records the result, and undo and redo switch between the two
 * snapshots. Scale changes also carry the plot area's shared scale lock, which translations leave
 * alone. Once the axis is destroyed, the methods that act on it do nothing.
 */
#include "Plot/UndoLinearAxisChange.h"

#include "Plot/IAxisPlotArea.h"
#include "Plot/ZLinearAxis.h"

UndoLinearAxisChange::UndoLinearAxisChange(ZLinearAxis* axis, bool translate, bool mergeable)
    : m_axis(axis), m_translate(translate), m_mergeable(mergeable)
{
    if (!axis)
        return;
    setText(translate ? axis->GetTranslateText() : axis->GetScaleText());
    m_before = axis->GetScaleState();
    // Until an after state is captured, redo would restore the starting state.
    m_after = m_before;
    if (IAxisPlotArea* plot = axis->GetPlotArea())
        m_scalesLocked = plot->GetScalesLockedForMultiAxis();
}

ZLinearAxis* UndoLinearAxisChange::GetAxis() const
{
    return static_cast<ZLinearAxis*>(m_axis.data());
}

bool UndoLinearAxisChange::RangeUnchanged() const
{
    const ZLinearAxis* axis = GetAxis();
    return axis->GetMinimum() == m_before.minimum && axis->GetMaximum() == m_before.maximum;
}

bool UndoLinearAxisChange::CaptureAfterState()
{
    ZLinearAxis* axis = GetAxis();
    if (!axis)
        return true;
    // Only the two range ends are compared, and exactly; if both are equal, m_after stays as it
    // was.
    if (RangeUnchanged())
        return false;
    m_after = axis->GetScaleState();
    return true;
}

bool UndoLinearAxisChange::RefreshBeforeState()
{
    ZLinearAxis* axis = GetAxis();
    if (!axis)
        return true;
    if (RangeUnchanged())
        return false;
    m_before = axis->GetScaleState();
    return true;
}

void UndoLinearAxisChange::redo()
{
    ZLinearAxis* axis = GetAxis();
    if (!axis)
        return;
    // Pushing a command on a QUndoStack calls redo at once; only a redo that follows an undo has a
    // state to restore.
    if (m_undone) {
        axis->SetScaleState(m_after);
        axis->setFocus(Qt::OtherFocusReason);
    }
    IAxisPlotArea* plot = axis->GetPlotArea();
    // Runs on the first redo too: a scale change releases the shared lock if it was on at
    // construction and some dependent axis is locked.
    if (plot && !m_translate && plot->AnyDependentAxisScalingLocked() && m_scalesLocked)
        plot->SetScalesLockedForMultiAxis(false);
}

void UndoLinearAxisChange::undo()
{
    ZLinearAxis* axis = GetAxis();
    if (axis) {
        axis->SetScaleState(m_before);
        axis->setFocus(Qt::OtherFocusReason);
        IAxisPlotArea* plot = axis->GetPlotArea();
        if (plot && !m_translate)
            plot->SetScalesLockedForMultiAxis(m_scalesLocked);
    }
    m_undone = true;
}

bool UndoLinearAxisChange::mergeWith(const QUndoCommand* other)
{
    if (!m_mergeable || other->id() != kId)
        return false;
    const auto* change = static_cast<const UndoLinearAxisChange*>(other);
    // Both must be mergeable: a key step never folds into a wheel step.
    if (!change->m_mergeable || change->m_axis != m_axis || change->m_translate != m_translate)
        return false;
    // m_before stays, so merging 0..10 to 0..8 with 0..8 to 0..6 leaves one step that undoes to
    // 0..10.
    m_after = change->m_after;
    return true;
}

void UndoLinearAxisChange::ZoomAboutPixel(double factor, int pixel, bool notify)
{
    if (ZLinearAxis* axis = GetAxis())
        axis->ZoomAbout(factor, axis->PositionToValue(pixel), notify);
}

void UndoLinearAxisChange::NotifyRangeChanged()
{
    if (ZLinearAxis* axis = GetAxis())
        axis->NotifyCustomers(ZLinearAxis::RangeChangedType, true);
}
