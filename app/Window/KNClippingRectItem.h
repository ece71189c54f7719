#pragma once

#include <QGraphicsRectItem>

// A rectangle item that clips to its shape (and its children's painting to
// it): its shape is the plain rectangle its pen covers, so the view clips to
// a rectangle on every repaint instead of stroking the outline into a path
// and clipping to that.
class KNClippingRectItem : public QGraphicsRectItem
{
public:
    KNClippingRectItem();

    QPainterPath shape() const override;
};
