/*
 * Builds the arrow's polygon around its own tip and leaves placing and turning it to the painter's
 * transform, which is changed only between save and restore.
 */
#include "Render/SingleValue/ArrowHead.h"

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPen>

ArrowHead::ArrowHead(double headHalfWidth, double totalLength, double headLength, double shaftHalfWidth)
    : m_headHalfWidth(headHalfWidth), m_totalLength(totalLength), m_headLength(headLength),
      m_shaftHalfWidth(shaftHalfWidth)
{
}

QPolygonF ArrowHead::GetOutline() const
{
    QPolygonF outline;
    // For the sizes 4, 20, 8 and 1 the right side is (4,8), (1,8), (1,20), and the left side
    // mirrors it in reverse order, so the edge never crosses itself.
    outline << QPointF(0.0, 0.0) << QPointF(m_headHalfWidth, m_headLength)
            << QPointF(m_shaftHalfWidth, m_headLength) << QPointF(m_shaftHalfWidth, m_totalLength)
            << QPointF(-m_shaftHalfWidth, m_totalLength) << QPointF(-m_shaftHalfWidth, m_headLength)
            << QPointF(-m_headHalfWidth, m_headLength);
    return outline;
}

void ArrowHead::DrawArrowHead(QPainter* painter, const QPointF& position, double angle, const QColor& outline,
                              const QColor& fill) const
{
    if (!painter)
        return;
    const QPolygonF polygon = GetOutline();
    QPen pen(outline, 0.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    painter->save();
    painter->setPen(pen);
    painter->setBrush(QBrush(fill, Qt::SolidPattern));
    // Translating before rotating makes the arrow turn about its tip; the other order would swing
    // the position around the painter's origin.
    painter->translate(position);
    if (angle != 0.0)
        painter->rotate(angle);
    painter->drawPolygon(polygon, Qt::OddEvenFill);
    painter->restore();
}
