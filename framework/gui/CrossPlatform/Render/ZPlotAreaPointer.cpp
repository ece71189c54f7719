// ZPlotArea: its own painting, hover, keys and the mouse wheel.
#include "Plot/ZUndoStack.h"
#include "Render/IPlotAreaOwner.h"
#include "Render/ZPlotArea.h"
#include "Render/ZUndoPlotAreaMouseWheelZoom.h"

#include <QGraphicsSceneWheelEvent>
#include <QKeyEvent>
#include <QPainter>

namespace {
constexpr double kWheelZoomFactor = 1.1;
}

bool ZPlotArea::ShowsHoverHighlight() const
{
    return m_owner && m_owner->GetInteractionMode() != 0 && m_hovered && m_owner->GetHighlightOnHover() &&
           !AnyDependentAxisHighlighted();
}

void ZPlotArea::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!ShowsHoverHighlight())
        return;
    const QRectF r = rect().adjusted(3, 3, -3, -3);
    QColor fill(QStringLiteral("lightYellow"));
    fill.setAlpha(128);
    QColor outline(QStringLiteral("darkRed"));
    outline.setAlpha(128);
    painter->save();
    painter->fillRect(r, fill);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(outline, 3, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawRect(r);
    painter->restore();
}

void ZPlotArea::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    m_hovered = true;
    if (m_owner && m_owner->GetHighlightOnHover())
        update();
}

void ZPlotArea::hoverMoveEvent(QGraphicsSceneHoverEvent*)
{
    m_hovered = true;
}

void ZPlotArea::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    m_hovered = false;
    if (m_owner && m_owner->GetHighlightOnHover())
        update();
}

void ZPlotArea::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
}

void ZPlotArea::keyReleaseEvent(QKeyEvent* event)
{
    event->ignore();
}

void ZPlotArea::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    if (GetOwnerInteractionMode() != 0)
        return;
    // Only the sign counts; a delta of 0 (some touchpads) zooms nowhere.
    const int delta = event->delta();
    if (delta == 0)
        return;
    QPointF anchor = event->pos();
    if (event->modifiers() & Qt::AltModifier)
        anchor = rect().center();
    const bool zoomDependent = !(event->modifiers() & Qt::ShiftModifier);
    const bool zoomIndependent = !(event->modifiers() & Qt::ControlModifier);
    const double factor = delta > 0 ? kWheelZoomFactor : 1.0 / kWheelZoomFactor;
    ZUndoStack::Instance()->Push(
        new ZUndoPlotAreaMouseWheelZoom(this, zoomDependent, zoomIndependent, factor, anchor));
    event->accept();
}
