#pragma once

#include <QPointF>
#include <QRectF>

class QPainter;
class ZTwoDimensionDataRender;

// The hover marker of a renderer: the ring around the data point nearest
// the pointer (state 1) and, on a segment (states 2 and 3), the line from
// the pointer to it; the room it takes beyond the renderer's rectangle, and
// taking it away when an axis moves. The state lives in the renderer's
// markerState, markerPosition and markerDataPoint, which the plot area
// reads. GUI thread only.
class ZTwoDimensionDataRenderHoverMarker
{
public:
    // Half the side of the ring, in pixels.
    static constexpr double kRadius = 5.0;

    explicit ZTwoDimensionDataRenderHoverMarker(ZTwoDimensionDataRender& renderer);
    ZTwoDimensionDataRenderHoverMarker(const ZTwoDimensionDataRenderHoverMarker&) = delete;
    ZTwoDimensionDataRenderHoverMarker& operator=(const ZTwoDimensionDataRenderHoverMarker&) = delete;

    static QRectF RingRect(const QPointF& position);
    // Nothing changes (no repaint) for the same state at the same point.
    void Set(int state, const QPointF& itemPosition, const QPointF& dataPoint);
    // State 0 again; false when there was no marker.
    bool Clear();
    // The renderer's rectangle with the marker's pen reach added.
    QRectF BoundingRect(const QRectF& rect) const;
    void Draw(QPainter& painter) const;

private:
    ZTwoDimensionDataRender& m_renderer;
};
