/*
 * Keeps and paints the marker shown while hovering: Set and Clear write the marker fields held by
 * the renderer, BoundingRect widens a rectangle by the shapes they describe, and Draw paints those
 * shapes. In state 0 neither BoundingRect nor Draw reads the positions. The two must agree on the
 * shapes, or paint could land outside the reported area.
 */
#include "Render/TwoDimension/ZTwoDimensionDataRenderHoverMarker.h"

#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include <QPainter>
#include <cmath>

ZTwoDimensionDataRenderHoverMarker::ZTwoDimensionDataRenderHoverMarker(ZTwoDimensionDataRender& renderer)
    : m_renderer(renderer)
{
}

QRectF ZTwoDimensionDataRenderHoverMarker::RingRect(const QPointF& position)
{
    return QRectF(position.x() - kRadius, position.y() - kRadius, 2 * kRadius, 2 * kRadius);
}

void ZTwoDimensionDataRenderHoverMarker::Set(int state, const QPointF& itemPosition, const QPointF& dataPoint)
{
    ZTwoDimensionDataRender& r = m_renderer;
    if (state == r.markerState && std::abs(dataPoint.x() - r.markerDataPoint.x()) <= 1e-12 &&
        std::abs(dataPoint.y() - r.markerDataPoint.y()) <= 1e-12)
        return;
    // Qt needs this call before an item's bounds change, and BoundingRect depends on the fields
    // set below.
    r.prepareGeometryChange();
    r.markerState = state;
    r.markerPosition = itemPosition;
    r.markerDataPoint = dataPoint;
    r.update();
}

bool ZTwoDimensionDataRenderHoverMarker::Clear()
{
    ZTwoDimensionDataRender& r = m_renderer;
    if (r.markerState == 0)
        return false;
    r.prepareGeometryChange();
    // The positions stay as they were; a later Set with a nonzero state differs from 0 and so
    // overwrites them.
    r.markerState = 0;
    r.update();
    return true;
}

QRectF ZTwoDimensionDataRenderHoverMarker::BoundingRect(const QRectF& rect) const
{
    const ZTwoDimensionDataRender& r = m_renderer;
    QRectF area = rect;
    if (r.markerState != 0) {
        // The pen reaches one pixel beyond the marker; on a segment the line
        // runs from the pointer to the marked point.
        area = area.united(RingRect(r.markerDataPoint).adjusted(-1, -1, 1, 1));
        // The pointer may lie right of or below the point, so the rectangle is normalized first:
        // pointer (50, 40) and point (30, 60) give width -20, then x 29 to 51 and y 39 to 61.
        if (r.markerState == 2 || r.markerState == 3)
            area =
                area.united(QRectF(r.markerPosition, r.markerDataPoint).normalized().adjusted(-1, -1, 1, 1));
    }
    return area;
}

void ZTwoDimensionDataRenderHoverMarker::Draw(QPainter& painter) const
{
    const ZTwoDimensionDataRender& r = m_renderer;
    if (r.markerState == 0)
        return;
    painter.save();
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::Antialiasing, r.antialiasedDrawing);
    QColor color = r.baseColor.isValid() ? r.baseColor : QColor(Qt::black);
    // Drops any transparency of the base colour, so the marker is opaque even on a translucent
    // curve.
    color.setAlpha(255);
    painter.setPen(QPen(color, 2.0));
    painter.setBrush(Qt::NoBrush);
    // The marked point itself; on a segment also the line from the pointer.
    if (r.markerState == 2 || r.markerState == 3)
        painter.drawLine(r.markerPosition, r.markerDataPoint);
    painter.drawEllipse(RingRect(r.markerDataPoint));
    painter.restore();
}
