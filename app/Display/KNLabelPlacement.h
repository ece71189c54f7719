#pragma once

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QVector>

// Where a label goes on the graph so that it hides as little as it can: the
// places tried lie on a grid over the area, a margin inside its edges,
// corners first, then row by row from the top, right before left; each costs the
// length of the curves it would cover, and a place over a label already
// placed costs more than any curve. The first of the cheapest wins. The
// curves are polylines in the area's coordinates. Pure geometry.
class KNLabelPlacement
{
public:
    static constexpr double kMargin = 6.0;

    // The top-left corner of the label; the area's top-left when the label
    // is larger than the area.
    static QPointF Place(const QSizeF& label, const QRectF& area, const QVector<QPolygonF>& curves,
                         const QVector<QRectF>& taken = {});
    // The length of the curves inside the rectangle.
    static double CoveredLength(const QRectF& rect, const QVector<QPolygonF>& curves);
};
