#pragma once

#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

// The incremental drawing of a ZTwoDimensionDataRender: the drawing window and
// its cursor, the timer, the off-screen image, the chunk-size control, the
// mapping of points to pixels and the painting of the collected geometry.
// GUI thread only.
class ZTwoDimensionDataRenderDrawing
{
public:
    explicit ZTwoDimensionDataRenderDrawing(ZTwoDimensionDataRender& owner);
    ZTwoDimensionDataRenderDrawing(const ZTwoDimensionDataRenderDrawing&) = delete;
    ZTwoDimensionDataRenderDrawing& operator=(const ZTwoDimensionDataRenderDrawing&) = delete;

    double ValueToPixel(const ZLinearAxis* axis, double value) const;
    // False without both axes or when a value is not a real number; an
    // infinite value maps beyond the axis end.
    bool MapDataPointToPixels(const ZDataValue& x, const ZDataValue& y, QPointF& pixel) const;
    // The colour curves are drawn in: the base colour (master opacity as its
    // alpha when applied) while active, else the inactive colour.
    QColor GetDrawingColor() const;
    ZCurveGeometry::Style GeometryStyle() const;
    void AddUncertaintyBars(uint32_t index, const QPointF& pixel, bool independent, bool dependent);
    ZTwoDimensionDataRender::AxisMapping MappingOf(const ZLinearAxis* axis) const;
    Q_ALWAYS_INLINE double MapValue(const ZTwoDimensionDataRender::AxisMapping& mapping, double value) const;
    void ProcessChunkPoint(uint32_t index, const ZDataValue& x, const ZDataValue& y,
                           const ZTwoDimensionDataRender::ChunkSettings& settings);
    // A straight mapping whose numbers are all finite, with a scale that is
    // not 0: every finite value maps to a finite pixel.
    static bool MapsToFinitePixels(const ZTwoDimensionDataRender::AxisMapping& mapping);
    // ProcessChunkPoint over a block of a straight curve reduced to columns
    // with no marks or bars: the plain points of a column in one pass,
    // each other point as ProcessChunkPoint takes it. Advances
    // nextIndexToDraw over the block.
    void DrawBlockInColumns(const double* xs, const uint32_t* xFlags, const double* ys,
                            const uint32_t* yFlags, int count,
                            const ZTwoDimensionDataRender::ChunkSettings& settings);
    // Reduces the connecting lines to the device pixel columns of the
    // painter the chunk is drawn with, where that is exact.
    void SetPixelColumnsFor(const QPainter& painter);
    bool IsSingleValueLineShown() const;
    // Starts the timer and restarts drawing; stops drawing while the
    // single-value line is shown; nothing while the renderer is hidden.
    void StartIncrementalDrawing();
    void StopIncrementalDrawing();
    // Restarts drawing of the whole window from its first index.
    void Redraw();
    // Extends the window to a new last index.
    void OnDataAppended(uint32_t lastIndex);
    // What appending points up to lastIndex changes in a directly drawn
    // curve: from the last point drawn before them (its join) over the
    // fading head of the data, widened by the pen and the marks. Null where
    // more may change (an image, areas, bars, no points mapped): then the
    // whole item is repainted.
    QRectF AppendedRect(uint32_t previousEnd, uint32_t lastIndex) const;
    // pointsPerPaint := max(count, minPointsPerPaint).
    void SetDrawingPointCount(uint32_t count);
    QRectF DataAreaRect() const;
    void MakeImage();
    // The off-screen image, cleared first when it holds an earlier drawing.
    const QImage* GetOffscreenImage() const;
    // The image ready to be drawn into (cleared when it must be), or null.
    QImage* ImageToDrawInto();
    void SetImageEnabled(bool on);
    // Lays out what lies over the curve: its single-value line and its
    // fitted curves, which cover what the curve covers.
    void LayoutOverlayItems();
    void resizeEvent(QGraphicsSceneResizeEvent* event);
    void timerEvent(QTimerEvent* event);
    void paint(QPainter* painter);
    // The chunk size a paint suggests: the points that fill one timer
    // interval at the measured rate (drawn points, counting the skipped ones,
    // in elapsed milliseconds), or current when the paint drew half the floor
    // or less, the time is not positive, or the rate is within 15 %.
    static uint32_t TunedPointCount(uint32_t current, uint32_t minimum, uint32_t intervalMs, uint32_t drawn,
                                    double elapsedMs);
    void AdaptPointsPerPaint(double elapsedMs);
    // The colour an inactive curve is drawn in.
    static QColor InactiveDrawingColor();

private:
    ZTwoDimensionDataRender& m_render;
};
