/*
 * Turns mouse, key and wheel events into changes of a linear axis. The class keeps no state: the
 * drag snapshot, the dragging flag, the wheel remainder and the pending undo command live in the
 * axis. Press takes the snapshot through BeginDrag, Move scales or translates against it, and
 * Release closes the undo command. Arrow keys and the wheel do all of this in a single event: they
 * take the state before, change the range, take the state after and push. BeginDrag must therefore
 * run before DragScale or DragTranslate, which read the snapshot.
 */
#include "Plot/ZAxisPointerHandler.h"

#include "Plot/IAxisPlotArea.h"
#include "Plot/IInterdependentSizeObjectContainer.h"
#include "Plot/UndoLinearAxisChange.h"
#include "Plot/ZLinearAxis.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QKeyEvent>
#include <algorithm>
#include <cmath>

namespace {

// One standard wheel notch in Qt's unit of an eighth of a degree: 15 degrees times 8.
constexpr int kWheelNotch = 120;

} // namespace

// Records where the drag starts, the value under the pointer, the pixel of zero and the whole
// scale state. DragScale computes each new range from this record and not from the range of the
// previous move, so rounding does not build up during a long drag.
void ZAxisPointerHandler::BeginDrag(ZLinearAxis& axis, const QPointF& position)
{
    ZLinearAxis::DragSnapshot& drag = axis.m_drag;
    drag.lastPosition = position;
    drag.zeroPosition = axis.ValueToPosition(0.0);
    drag.valueUnderPointer = axis.PositionToValue(axis.IsHorizontal() ? position.x() : position.y());
    const double minimum = axis.GetMinimum();
    const double maximum = axis.GetMaximum();
    // The mode says what stays fixed while scaling. A range of 0 to 10 gives 1 (minimum fixed),
    // -10 to 0 gives 2 (maximum fixed), and -5 to 5 gives 3 or 4 (zero fixed) for a grab at 2 or
    // at -2. Mode 0 remains for a limit that is not a number.
    if (minimum < 0.0 && maximum > 0.0)
        drag.anchorMode = drag.valueUnderPointer >= 0.0 ? 3 : 4;
    else if (minimum >= 0.0)
        drag.anchorMode = 1;
    else if (maximum <= 0.0)
        drag.anchorMode = 2;
    else
        drag.anchorMode = 0;
    drag.pixelsPerUnit = axis.GetPixelsPerUnit();
    drag.state = axis.GetScaleState();

    UndoLinearAxisChange* pending = axis.m_pendingChange;
    // A command still pending is used again. If the range has moved on since its before state was
    // taken, that state is replaced, so undo returns to where this drag began.
    if (pending) {
        const ZScaleState& before = pending->GetBeforeState();
        if (pending->GetAxis() && (before.minimum != minimum || before.maximum != maximum))
            pending->SetBeforeState(drag.state);
        return;
    }
    axis.m_pendingChange = new UndoLinearAxisChange(&axis, !axis.m_dragging, false);
}

// Returns true when the move was used. On a false return lastPosition stays, so the next call
// measures from the same point.
bool ZAxisPointerHandler::DragScale(ZLinearAxis& axis, const QPointF& position, bool notify)
{
    if (axis.GetScalingLocked() || !axis.rect().contains(position))
        return false;
    ZLinearAxis::DragSnapshot& drag = axis.m_drag;
    const bool horizontal = axis.IsHorizontal();
    // Moves of less than a whole pixel are left to add up: 0.6 gives 0 and is ignored, and another
    // 0.6 makes 1.2 from the same lastPosition and counts.
    const double moved =
        std::trunc(horizontal ? position.x() - drag.lastPosition.x() : position.y() - drag.lastPosition.y());
    if (moved == 0.0)
        return false;
    // Under manual scale control a drag changes the divisions and leaves the range alone.
    if (axis.GetManualScaleControl()) {
        if (!axis.m_range.StepDivisionsByPixels(moved))
            return false;
        drag.lastPosition = position;
        return true;
    }

    const QRectF r = axis.GetAxisRect();
    const double z = drag.zeroPosition;
    const double g = drag.valueUnderPointer;
    const double s0 = drag.state.minimum;
    const double s1 = drag.state.maximum;
    double minimum = axis.GetMinimum();
    double maximum = axis.GetMaximum();
    const double p = horizontal ? position.x() : position.y();
    switch (drag.anchorMode) {
    // The minimum keeps its place and the grabbed value follows the pointer. On a horizontal axis
    // 200 wide from x = 0 with range 0 to 10, grabbing 5 at x = 100 and moving to 50 gives k = 50
    // / 5 = 10 pixels per unit, so the maximum becomes 200 / 10 = 20. The pointer must stay on the
    // positive side of zero.
    case 1:
        if (horizontal ? !(p > z) : !(p < z))
            return false;
        // Keeps the divisions below from a zero divisor. A vertical axis needs no test for the
        // edge itself: there k is 0, the maximum becomes infinite and the check after the switch
        // rejects it.
        if (horizontal ? (p != r.left() && g != s0) : (g != s0)) {
            const double k = horizontal ? (p - r.left()) / (g - s0) : (r.bottom() - p) / (g - s0);
            maximum = (horizontal ? r.width() : r.height()) / k + s0;
        }
        break;
    // The mirror of mode 1 with the maximum fixed. With range -10 to 0 on the same 200 pixels,
    // grabbing -5 at x = 100 and moving to 150 gives k = 50 / 5 = 10, so the minimum becomes 0 -
    // 200 / 10 = -20.
    case 2:
        if (horizontal ? !(p < z) : !(p > z))
            return false;
        if (horizontal ? (p != r.right() && g != s1) : (g != s1)) {
            const double k = horizontal ? (r.right() - p) / (s1 - g) : (p - r.top()) / (s1 - g);
            minimum = s1 - (horizontal ? r.width() : r.height()) / k;
        }
        break;
    case 3:
    // Zero keeps its pixel and both ends move. With range -10 to 10 on 200 pixels zero lies at
    // 100; grabbing 4 at x = 140 and moving to 180 gives k = 80 / 4 = 20, so the range becomes -5
    // to 5. The pointer may not cross zero, which would turn k negative and swap the ends.
    case 4: {
        const bool above = drag.anchorMode == 3;
        const bool allowed = horizontal ? (above ? p > z : p < z) : (above ? p < z : p > z);
        if (!allowed)
            return false;
        const double k = horizontal ? (p - z) / g : (z - p) / g;
        minimum = horizontal ? (r.left() - z) / k : (z - r.bottom()) / k;
        maximum = horizontal ? (r.right() - z) / k : (z - r.top()) / k;
        break;
    }
    default:
        break;
    }
    // A pointer on the zero line or a grab at zero gives no usable range.
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || !(minimum < maximum))
        return false;
    if (!axis.m_range.MinimumCheckFails(minimum) || !axis.m_range.MaximumCheckFails(maximum)) {
        axis.m_range.ApplyAllowableLimits(minimum, maximum);
        axis.m_scaleValues.SetUnitRange(minimum, maximum);
    }
    // Divisions, scale factor and label decimals are renewed before the customers are told, so a
    // customer that reads the axis in response finds them up to date.
    axis.ChooseDivisionsForLabels();
    axis.UpdateScaleFactor();
    axis.UpdateLabelDecimals();
    drag.lastPosition = position;
    if (notify)
        axis.NotifyCustomers(ZLinearAxis::RangeChangedType, true);
    return true;
}

// Moves the range by the pointer's way since lastPosition, turned into units: 30 pixels at 15
// pixels per unit are 2 units. Fractions of a pixel count here, unlike in DragScale. If Translate
// refuses, lastPosition stays and the distance carries over to the next move.
bool ZAxisPointerHandler::DragTranslate(ZLinearAxis& axis, const QPointF& position, bool notify)
{
    ZLinearAxis::DragSnapshot& drag = axis.m_drag;
    const double moved =
        axis.IsHorizontal() ? position.x() - drag.lastPosition.x() : position.y() - drag.lastPosition.y();
    if (moved == 0.0 || axis.GetPixelsPerUnit() == 0.0)
        return false;
    if (!axis.Translate(moved / axis.GetPixelsPerUnit(), notify))
        return false;
    drag.lastPosition = position;
    return true;
}

void ZAxisPointerHandler::Press(ZLinearAxis& axis, QGraphicsSceneMouseEvent* event)
{
    if (!axis.IsInteractive() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Must be set before BeginDrag, which reads it to mark a new undo command as a scaling and not
    // a translation.
    axis.m_dragging = true;
    BeginDrag(axis, event->pos());
    event->accept();
}

void ZAxisPointerHandler::Move(ZLinearAxis& axis, QGraphicsSceneMouseEvent* event)
{
    if (!axis.IsInteractive()) {
        event->ignore();
        return;
    }
    if (event->buttons() & Qt::LeftButton) {
        if (axis.m_dragging) {
            IAxisPlotArea* plot = axis.GetPlotArea();
            // A drag with any vertical movement releases the plot's multi-axis lock if a dependent
            // axis is locked. This comes before DragScale, which gives up at once on an axis whose
            // scaling is locked.
            if (event->pos().y() != axis.m_drag.lastPosition.y() && plot &&
                plot->GetScalesLockedForMultiAxis() && plot->AnyDependentAxisScalingLocked())
                plot->SetScalesLockedForMultiAxis(false);
            DragScale(axis, event->pos(), true);
        } else {
            // Reached when the drag was begun through BeginDrag without Press, so that m_dragging
            // is unset.
            DragTranslate(axis, event->pos(), true);
        }
    }
    event->accept();
}

void ZAxisPointerHandler::Release(ZLinearAxis& axis, QGraphicsSceneMouseEvent* event)
{
    if (!axis.IsInteractive()) {
        event->ignore();
        return;
    }
    axis.setCursor(axis.IsHorizontal() ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    // CaptureAfterState takes the state the drag ended in, and its result decides between an undo
    // step and throwing the command away.
    if (UndoLinearAxisChange* pending = axis.m_pendingChange) {
        if (pending->CaptureAfterState())
            axis.PushPendingChange();
        else
            axis.DiscardPendingChange();
    }
    axis.m_dragging = false;
    event->accept();
}

// Tests the label boxes stored by the last Paint, so the cursor matches what is on screen.
void ZAxisPointerHandler::HoverMove(ZLinearAxis& axis, QGraphicsSceneHoverEvent* event)
{
    bool overLabel = false;
    for (const QRectF& box : axis.GetLabelRectangles())
        overLabel = overLabel || box.contains(event->pos());
    if (overLabel)
        axis.setCursor(axis.IsHorizontal() ? Qt::SplitHCursor : Qt::SplitVCursor);
    else
        axis.setCursor(Qt::ClosedHandCursor);
}

// A key for the other orientation is ignored, so that it can be handled elsewhere, and drops any
// command still pending. Otherwise the axis moves by factor times the snap distance: 1.1 with a
// snap of 10 pixels gives 11.
void ZAxisPointerHandler::KeyStep(ZLinearAxis& axis, QKeyEvent* event, bool applies, double factor)
{
    if (!applies) {
        axis.DiscardPendingChange();
        event->ignore();
        return;
    }
    if (axis.m_pendingChange)
        axis.m_pendingChange->RefreshBeforeState();
    else
        axis.m_pendingChange = new UndoLinearAxisChange(&axis, true, false);
    axis.TranslateByPixels(factor * axis.GetSnapDistance(), true);
    axis.m_pendingChange->CaptureAfterState();
    axis.PushPendingChange();
    event->accept();
    axis.update();
}

// Keys that leave the switch by break share the accept and repaint at the end; arrow keys and
// unknown keys settle the event themselves and return.
void ZAxisPointerHandler::Key(ZLinearAxis& axis, QKeyEvent* event)
{
    ZLinearScaleValues& values = axis.m_scaleValues;
    switch (event->key()) {
    case Qt::Key_Apostrophe:
        values.SetManuallyControlMinorDivisionCount(!values.GetManuallyControlMinorDivisionCount());
        break;
    case Qt::Key_D:
    case Qt::Key_V:
        axis.SetShowScaleValues(!axis.GetShowScaleValues());
        break;
    case Qt::Key_I:
        axis.SetIntegerLabels(!axis.GetIntegerLabels());
        break;
    case Qt::Key_L:
        axis.SetManualScaleControl(!axis.GetManualScaleControl());
        break;
    case Qt::Key_M:
        axis.SetShowMinorDivisions(!axis.GetShowMinorDivisions());
        break;
    case Qt::Key_N:
    case Qt::Key_P:
        if (event->key() == Qt::Key_N)
            values.NextMinorDivisionIndex();
        else
            values.PreviousMinorDivisionIndex();
        // The new minor index takes effect through this fresh choice of divisions, so it must come
        // before the notice to the customers.
        axis.ChooseDivisionsForLabels();
        axis.NotifyCustomers(ZLinearAxis::DivisionsChangedType, true);
        break;
    case Qt::Key_O:
        axis.SetFadeWhenInactive(!axis.GetFadeWhenInactive());
        break;
    case Qt::Key_T:
        axis.SetShowMajorDivisions(!axis.GetShowMajorDivisions());
        break;
    case Qt::Key_Home: {
        const double old = axis.m_thickness;
        axis.m_thickness = axis.m_defaultThickness;
        // The container hears of the change along the axis's own orientation.
        if (IInterdependentSizeObjectContainer* container = axis.m_sizeContainer) {
            // Old minus new thickness, cut to whole pixels: going from 40.7 back to 30 reports 10,
            // and a positive number means that the axis became thinner.
            const double weight = std::trunc(old - axis.m_thickness);
            if (axis.IsHorizontal())
                container->OnHorizontalObjectSizeChanged(&axis, weight);
            else
                container->OnVerticalObjectSizeChanged(&axis, weight);
        }
        break;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
        KeyStep(axis, event, axis.IsHorizontal(), event->key() == Qt::Key_Left ? -1.1 : 1.1);
        return;
    // Up steps by a negative number of pixels because y grows downwards.
    case Qt::Key_Up:
    case Qt::Key_Down:
        KeyStep(axis, event, !axis.IsHorizontal(), event->key() == Qt::Key_Up ? -1.1 : 1.1);
        return;
    default:
        event->ignore();
        return;
    }
    event->accept();
    axis.update();
}

void ZAxisPointerHandler::Wheel(ZLinearAxis& axis, QGraphicsSceneWheelEvent* event)
{
    if (axis.GetManualScaleControl() || axis.GetScalingLocked() || axis.GetTranslationLocked() ||
        event->delta() == 0) {
        event->ignore();
        return;
    }
    event->accept();
    // Touchpads send parts of a notch: they add up to whole notches, and
    // only the direction of a notch counts.
    axis.m_wheelRemainder += event->delta();
    // Division and remainder both round towards zero, so the two directions behave alike: a sum of
    // 150 gives one notch and leaves 30, and -150 gives minus one and leaves -30.
    const int notches = axis.m_wheelRemainder / kWheelNotch;
    axis.m_wheelRemainder %= kWheelNotch;
    if (notches == 0)
        return;
    const bool up = notches > 0;
    const bool translate = event->modifiers() != Qt::NoModifier;
    if (axis.m_pendingChange)
        axis.m_pendingChange->RefreshBeforeState();
    else
        axis.m_pendingChange = new UndoLinearAxisChange(&axis, translate, true);
    if (translate) {
        // Wheel up moves by positive pixels on a horizontal axis and by negative ones on a
        // vertical axis, the same sign as the Up key.
        const bool positive = axis.IsHorizontal() ? up : !up;
        axis.TranslateByPixels((positive ? 1.1 : -1.1) * axis.GetSnapDistance(), true);
    } else {
        const double pixel = std::trunc(axis.IsHorizontal() ? event->pos().x() : event->pos().y());
        // The second factor is 1 / 1.1, so a notch up and a notch down at the same value cancel
        // out unless a limit steps in. The value under the pointer is the centre of the zoom.
        axis.ZoomAbout(up ? 1.1 : 0.9090909090909091, axis.PositionToValue(pixel), true);
    }
    if (axis.m_pendingChange) {
        axis.m_pendingChange->CaptureAfterState();
        axis.PushPendingChange();
    }
}
