/*
 * Draws a plot's grid and turns pointer, touch and key input into axis changes. Input goes to the
 * owning plot area or straight to an axis; the axes then notify this item as their customer, and
 * each change of divisions, range, geometry or translation rebuilds the two line lists that paint
 * draws. Mouse drags and one-finger touches share one anchor and DragTo, while a two-finger touch
 * works from the points' previous positions. The touch mode keeps these gestures apart.
 */
#include "Render/PlotArea/ZDataArea.h"

#include "Plot/ZLinearAxis.h"
#include "Render/PlotArea/ZPlotArea.h"

#include <QCursor>
#include <QDebug>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTouchEvent>

#include <cmath>

ZDataArea::ZDataArea(ZPlotArea* owner) : QGraphicsWidget(owner), m_owner(owner)
{
    setFocusPolicy(Qt::StrongFocus);
    setAcceptHoverEvents(false);
    setCursor(Qt::OpenHandCursor);
    // Clipping matters to the painting code: grid and zero lines are drawn without a check that
    // their position lies inside the rectangle.
    setFlag(QGraphicsItem::ItemClipsToShape, true);
    setFlag(QGraphicsItem::ItemClipsChildrenToShape, true);
    setAcceptTouchEvents(true);
}

ZDataArea::~ZDataArea()
{
    // An axis that was destroyed earlier reads as null here, through QPointer and AxisDestroyed,
    // so only living axes are asked to drop this customer.
    if (m_gridAxis)
        m_gridAxis->RemoveCustomer(this);
    if (m_independentAxis)
        m_independentAxis->RemoveCustomer(this);
}

void ZDataArea::SetGridAxis(ZLinearAxis* axis)
{
    // The old axis is released before the pointer changes; otherwise it would go on notifying this
    // item.
    if (m_gridAxis)
        m_gridAxis->RemoveCustomer(this);
    m_gridAxis = axis;
    if (axis)
        axis->AddCustomer(this);
}

void ZDataArea::SetIndependentAxis(ZLinearAxis* axis)
{
    if (m_independentAxis)
        m_independentAxis->RemoveCustomer(this);
    m_independentAxis = axis;
    if (axis)
        axis->AddCustomer(this);
}

// --- Grid ---------------------------------------------------------------

void ZDataArea::RecomputeGridlines()
{
    // The compute methods only append, so both lists are emptied first. Calling one of them on its
    // own adds its lines to those already there.
    m_majorLines.clear();
    m_minorLines.clear();
    ComputeVerticalGridlines();
    ComputeHorizontalGridlines();
    update();
}

void ZDataArea::ComputeHorizontalGridlines()
{
    if (!m_owner)
        return;
    // The horizontal lines follow the owner's primary dependent axis, not m_gridAxis, which serves
    // for notifications, drags and centring.
    ComputeGridlines(m_owner->GetPrimaryDependentAxis(), Direction::Horizontal);
}

void ZDataArea::ComputeVerticalGridlines()
{
    ComputeGridlines(m_independentAxis, Direction::Vertical);
}

void ZDataArea::ComputeGridlines(ZLinearAxis* axis, Direction direction)
{
    if (!m_owner || !axis)
        return;
    const bool horizontal = direction == Direction::Horizontal;
    const char* name = horizontal ? "ComputeHorizontalGridlines" : "ComputeVerticalGridlines";

    int minorCount = 0;
    int majorCount = 0;
    double first = 0.0;
    double size = 0.0;
    double tolerance = 0.0;
    int decimals = 0;
    axis->GetTickLayout(minorCount, majorCount, first, size, tolerance, decimals);
    const double maximum = axis->GetMaximum();
    // A major interval of 10 with a minor count of 5 gives a step of 2, so four minor lines fit
    // between two major ones. A count of zero gives no step and avoids the division.
    const double step = minorCount != 0 ? size / minorCount : 0.0;

    // An excessive layout leaves this direction without lines rather than with a partial grid.
    if (majorCount > kMaximumMajorLines || minorCount > kMaximumMinorDivisions) {
        qDebug().noquote() << QStringLiteral("%1 INVALID Input: Major-%2 Minor-%3")
                                  .arg(QLatin1String(name))
                                  .arg(majorCount)
                                  .arg(minorCount);
        return;
    }
    const QRectF r = rect();
    const bool showMajor = GetShowMajorDivisions();
    const bool showMinor = GetShowMinorDivisions();
    if (!showMajor && !showMinor)
        return;

    auto lineAt = [&](double value) {
        const double p = axis->ValueToPosition(value);
        return horizontal ? QLineF(r.left(), p, r.right(), p) : QLineF(p, r.top(), p, r.bottom());
    };

    // Walks from the first major value up to and including the maximum. With first 10, size 10 and
    // maximum 30, the major lines are at 10, 20 and 30. The budget ends the walk even when size is
    // 0 and value never advances.
    double value = first;
    int budget = kMaximumMajorLines;
    if (maximum < first)
        return;
    bool safetyExit = false;
    for (;;) {
        if (budget == 0) {
            safetyExit = true;
            break;
        }
        // The zero line is drawn on its own in the origin colour.
        if (!(-tolerance < value && value < tolerance)) {
            // With major lines hidden, a minor line takes the major position, so the minor grid
            // keeps its even spacing.
            if (showMajor)
                m_majorLines.append(lineAt(value));
            else if (showMinor)
                m_minorLines.append(lineAt(value));
        }
        // These lines are not compared with the maximum, so the group after the last major line
        // may run past it. They are also added when the major line itself was skipped as the zero
        // line.
        if (showMinor && minorCount > 1) {
            double w = value + step;
            for (int i = 1; i < minorCount; ++i) {
                m_minorLines.append(lineAt(w));
                w += step;
            }
        }
        value += size;
        --budget;
        if (value <= maximum)
            continue;
        // Reaching the maximum with budget left is the normal end. A walk that uses up the budget
        // on its last line is reported as a safety exit too, though its lines are kept.
        if (budget > 0)
            break;
        safetyExit = true;
        break;
    }
    if (safetyExit) {
        qDebug().noquote() << QStringLiteral("%1 SAFETY EXIT: First Major-%2 Size-%3 Unit Maximum-%4")
                                  .arg(QLatin1String(name))
                                  .arg(first, 0, 'f', decimals)
                                  .arg(size, 0, 'f', decimals)
                                  .arg(maximum, 0, 'f', decimals);
    }
}

// --- Axis notifications -------------------------------------------------

void ZDataArea::DivisionsChanged(ZLinearAxis*)
{
    RecomputeGridlines();
}

void ZDataArea::RangeChanged(ZLinearAxis*)
{
    RecomputeGridlines();
}

void ZDataArea::GeometryChanged(ZLinearAxis*)
{
    RecomputeGridlines();
}

void ZDataArea::Translated(ZLinearAxis*)
{
    RecomputeGridlines();
}

void ZDataArea::AxisDestroyed(ZLinearAxis* axis)
{
    // One axis may fill both roles, so both pointers are tested. The axis is going away, so
    // RemoveCustomer is not called on it.
    if (m_gridAxis == axis)
        m_gridAxis = nullptr;
    if (m_independentAxis == axis)
        m_independentAxis = nullptr;
}

void ZDataArea::FocusChanged(ZLinearAxis*, bool)
{
    // Focus affects only the frame, not the line positions, so a repaint is enough.
    update();
}

// --- Painting -----------------------------------------------------------

void ZDataArea::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    // Cosmetic pens keep their width in device pixels whatever the view's scale; width 0 draws a
    // one-pixel line.
    auto penOf = [](const QColor& color, double width) {
        QPen pen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        pen.setCosmetic(true);
        return pen;
    };

    // Minor lines go first so that major lines cover them where they cross.
    painter->setPen(penOf(EffectiveColor(GetMinorGridColor()), 0));
    painter->drawLines(m_minorLines);
    painter->setPen(penOf(EffectiveColor(GetMajorGridColor()), 0));
    painter->drawLines(m_majorLines);

    const QRectF r = rect();
    // The right and bottom edges move in by one pixel to stay inside the clip: a rectangle from 0
    // to 200 draws its right edge at 199.
    const QRectF frame = r.adjusted(0, 0, -1, -1);
    painter->setPen(penOf(Qt::black, 0));
    const int left = int(frame.left());
    const int right = int(frame.right());
    const int top = int(frame.top());
    const int bottom = int(frame.bottom());
    if (GetShowLeftEdge())
        painter->drawLine(left, top, left, bottom);
    if (GetShowRightEdge())
        painter->drawLine(right, top, right, bottom);
    if (GetShowTopEdge())
        painter->drawLine(left, top, right, top);
    if (GetShowBottomEdge())
        painter->drawLine(left, bottom, right, bottom);

    // Zero lines are drawn after the grid and lie on top of it. The horizontal one needs only a
    // primary dependent axis; the show flag governs the vertical one, at the independent axis's
    // zero.
    painter->setPen(penOf(EffectiveColor(GetOriginColor()), 0));
    if (m_owner) {
        if (ZLinearAxis* primary = m_owner->GetPrimaryDependentAxis()) {
            const double y = primary->ValueToPosition(0.0);
            painter->drawLine(QLineF(r.left(), y, r.right(), y));
        }
    }
    if (GetShowHorizontalOriginLine() && m_independentAxis) {
        const double x = m_independentAxis->ValueToPosition(0.0);
        painter->drawLine(QLineF(x, r.top(), x, r.bottom()));
    }

    // The frame needs interaction mode 0, the owner's frame setting, and either focus here or an
    // active plot. Its inset of 2 leaves room for the two-pixel pen within the clip.
    if (m_owner && m_owner->GetOwnerInteractionMode() == 0 && m_owner->GetShowDataAreaFrame() &&
        (hasFocus() || m_owner->IsPlotActive())) {
        painter->setPen(penOf(GetBorderColor(), 2));
        painter->drawRect(r.adjusted(2, 2, -2, -2));
    }
    painter->restore();
}

// --- Mouse, keys, focus -------------------------------------------------

int ZDataArea::OwnerPointerMode() const
{
    return m_owner ? m_owner->GetOwnerPointerInteractionMode() : 0;
}

void ZDataArea::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_owner || OwnerPointerMode() != 0) {
        event->ignore();
        return;
    }
    // The anchor is set for whichever button was pressed, but only the left one tells the plot
    // area and changes the cursor.
    m_dragAnchor = event->pos();
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
        m_owner->OnDataAreaMousePressed(event);
        setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

void ZDataArea::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // The second press still begins the axes' pending changes, which its
    // release discards as a click.
    mousePressEvent(event);
    // An accepted event also shows that m_owner is set, because mousePressEvent ignores the event
    // without an owner.
    if (event->isAccepted() && event->button() == Qt::LeftButton)
        m_owner->OnDataAreaDoubleClicked(event);
}

// Callers must have checked m_owner. Each anchor coordinate advances only when its translation
// returns true, so refused pixels stay in the next offset: with the anchor at 100, a refused move
// to 103 followed by one to 108 asks for 8 pixels, not 5.
void ZDataArea::DragTo(const QPointF& position)
{
    const QPointF delta = position - m_dragAnchor;
    if (m_gridAxis && m_owner->TranslateAxesByPixels(delta.y(), true, false))
        m_dragAnchor.setY(position.y());
    if (m_independentAxis && m_owner->TranslateAxesByPixels(delta.x(), true, true))
        m_dragAnchor.setX(position.x());
}

void ZDataArea::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // While a touch is in progress the finger already moves the axes through DragTo, so mouse
    // moves are left out to avoid moving them twice.
    if (m_touchMode != 0 || !m_owner)
        return;
    if (m_owner->GetOwnerInteractionMode() != 0) {
        event->ignore();
        return;
    }
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // There is no distance threshold: a single move with the left button down makes the release
    // count as a drag instead of a click.
    m_dragging = true;
    DragTo(event->pos());
}

void ZDataArea::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // A left release reports exactly one outcome to the plot area, drag ended or clicked, chosen
    // by whether a move came in between.
    if (m_owner && event->button() == Qt::LeftButton) {
        if (m_dragging)
            m_owner->OnDataAreaDragEnded(0);
        else
            m_owner->OnDataAreaClicked(0);
    }
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
}

void ZDataArea::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_G:
        SetShowMajorDivisions(!GetShowMajorDivisions());
        break;
    case Qt::Key_M:
        SetShowMinorDivisions(!GetShowMinorDivisions());
        break;
    case Qt::Key_O:
        SetUseOpacity(!GetUseOpacity());
        break;
    case Qt::Key_W:
        SetMajorGridColor(Qt::cyan);
        SetMinorGridColor(Qt::lightGray);
        SetOriginColor(Qt::darkMagenta);
        SetBorderColor(Qt::darkCyan);
        break;
    case Qt::Key_Z:
        // Shift leaves the grid axis out and Control leaves the independent axis out, so holding
        // both centres neither.
        if (m_gridAxis && !(event->modifiers() & Qt::ShiftModifier))
            m_gridAxis->CenterOnZero();
        if (m_independentAxis && !(event->modifiers() & Qt::ControlModifier))
            m_independentAxis->CenterOnZero();
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
    // The colour setters call no hook, so this repaint is what makes the new colours appear.
    update();
}

void ZDataArea::keyReleaseEvent(QKeyEvent* event)
{
    // Ignoring the release lets it travel on to the parent item.
    event->ignore();
}

void ZDataArea::focusInEvent(QFocusEvent* event)
{
    if (m_owner)
        m_owner->OnDataAreaFocusIn(event);
    update();
}

void ZDataArea::focusOutEvent(QFocusEvent* event)
{
    if (m_owner)
        m_owner->OnDataAreaFocusOut(event);
    update();
}

void ZDataArea::showEvent(QShowEvent* event)
{
    QGraphicsWidget::showEvent(event);
    // Builds the grid on showing, so it does not depend on an axis notification having arrived.
    RecomputeGridlines();
}

// --- Touch --------------------------------------------------------------

bool ZDataArea::sceneEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return HandleTouch(event);
    default:
        return QGraphicsWidget::sceneEvent(event);
    }
}

bool ZDataArea::HandleTouch(QEvent* event)
{
    auto* touch = static_cast<QTouchEvent*>(event);
    const QList<QTouchEvent::TouchPoint>& points = touch->touchPoints();
    switch (event->type()) {
    case QEvent::TouchBegin:
        m_touchMode = 1;
        if (points.isEmpty())
            return false;
        m_dragAnchor = points.first().pos();
        // Qt sends the later updates of a touch only to an item that accepted its beginning.
        event->accept();
        return true;
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        // Back to the mouse: a finished touch must not leave mouse drags dead.
        m_touchMode = 0;
        return true;
    default:
        break;
    }
    if (!m_owner)
        return false;
    if (points.size() > 2)
        return false;
    if (points.size() == 2) {
        ZLinearAxis* independent = m_owner->GetIndependentAxis();
        // One axis free to translate is enough for a pinch; if both are locked or absent, the
        // event is declined.
        const bool independentFree = independent && !independent->GetTranslationLocked();
        const bool gridFree = m_gridAxis && !m_gridAxis->GetTranslationLocked();
        if (!independentFree && !gridFree)
            return false;
        // Mode 2 lasts until the touch ends, so a finger left down after a pinch does not drag
        // from the old anchor.
        m_touchMode = 2;
        ZLinearAxis* master = m_owner->GetMasterDependentAxis();
        // The snap distances are saved, set to zero for the pinch and then restored. PinchZoom
        // must stay between the two steps, and a return added there would leave snapping off.
        const double independentSnap = independent ? independent->GetSnapDistance() : 0.0;
        const double masterSnap = master ? master->GetSnapDistance() : 0.0;
        if (independent)
            independent->SetSnapDistance(0.0);
        if (master)
            master->SetSnapDistance(0.0);
        PinchZoom(points[0].pos(), points[1].pos(), points[0].lastPos(), points[1].lastPos());
        if (independent)
            independent->SetSnapDistance(independentSnap);
        if (master)
            master->SetSnapDistance(masterSnap);
        return true;
    }
    if (m_touchMode == 2)
        return false;
    if (points.isEmpty())
        return false;
    DragTo(points.first().pos());
    return true;
}

void ZDataArea::PinchZoom(const QPointF& p0, const QPointF& p1, const QPointF& q0, const QPointF& q1)
{
    if (!m_owner)
        return;
    // Horizontally a finger moving right (d > 0) lowers its end of the
    // range by the units of |d| pixels, moving left raises it; both ends
    // follow the same rule.
    auto slide = [](double end, double d, double units) {
        return d > 0 ? end - units : (d < 0 ? end + units : end);
    };
    if (ZLinearAxis* axis = m_owner->GetIndependentAxis()) {
        // Two fingers at the same x have no left and right, so the horizontal range stays as it
        // is.
        if (p0.x() != p1.x()) {
            const bool firstIsLeft = p1.x() > p0.x();
            const double dLeft = firstIsLeft ? p0.x() - q0.x() : p1.x() - q1.x();
            const double dRight = firstIsLeft ? p1.x() - q1.x() : p0.x() - q0.x();
            double lo = axis->GetMinimum();
            double hi = axis->GetMaximum();
            // Movement is cut to whole pixels, so 3.7 counts as 3. At one unit per pixel and a
            // range of 0 to 100, a left finger moving 5 left and a right finger moving 5 right
            // give 5 to 95, which zooms in.
            lo = slide(lo, dLeft, axis->PixelsToUnits(int(std::fabs(dLeft))));
            hi = slide(hi, dRight, axis->PixelsToUnits(int(std::fabs(dRight))));
            axis->SetUnitRange(lo, hi);
        }
    }
    if (p0.y() != p1.y()) {
        // Item y grows downwards, so the finger with the larger y belongs to the lower end of the
        // range.
        const bool firstIsLower = p0.y() > p1.y();
        const double dLower = firstIsLower ? p0.y() - q0.y() : p1.y() - q1.y();
        const double dUpper = firstIsLower ? p1.y() - q1.y() : p0.y() - q0.y();
        QList<ZLinearAxis*> axes;
        m_owner->GetDependentAxes(axes);
        for (ZLinearAxis* axis : axes) {
            double lo = axis->GetMinimum();
            double hi = axis->GetMaximum();
            // Both distances are converted before the range is set, so they use the same scale,
            // and each axis uses its own. At one unit per pixel, a lower finger moving down 5 and
            // an upper one moving up 5 turn 0 to 100 into 5 to 95.
            const double uLower = axis->PixelsToUnits(int(std::fabs(dLower)));
            const double uUpper = axis->PixelsToUnits(int(std::fabs(dUpper)));
            lo += dLower > 0 ? uLower : (dLower < 0 ? -uLower : 0.0);
            hi += dUpper > 0 ? uUpper : (dUpper < 0 ? -uUpper : 0.0);
            axis->SetUnitRange(lo, hi);
        }
    }
}
