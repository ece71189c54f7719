#include "Window/KNClippingRectItem.h"

#include <QPainterPath>

KNClippingRectItem::KNClippingRectItem()
{
    setFlags(flags() | QGraphicsItem::ItemClipsToShape | QGraphicsItem::ItemClipsChildrenToShape);
}

QPainterPath KNClippingRectItem::shape() const
{
    // The bounding rectangle holds the rectangle and half the pen around it.
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}
