#pragma once

#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include <cstdint>
#include <utility>
#include <vector>

// The layers a ZTwoDimensionDataRender paints from its collected geometry: the
// connecting lines (in bands of columns where the painter allows it), the
// area under the curve, excluded and selected points, marks, symbols and the
// head of the data. GUI thread only.
class ZTwoDimensionDataRenderLayers
{
public:
    // The newest points drawn as the head of the data, fading.
    static constexpr int HeadOfDataPoints = 21;

    explicit ZTwoDimensionDataRenderLayers(ZTwoDimensionDataRender& owner);
    ZTwoDimensionDataRenderLayers(const ZTwoDimensionDataRenderLayers&) = delete;
    ZTwoDimensionDataRenderLayers& operator=(const ZTwoDimensionDataRenderLayers&) = delete;

    void DrawGeometry(QPainter* painter);
    // Draws the connecting polylines, a solid line only where it comes near
    // the painter's clip.
    void DrawPolylinesInClip(QPainter* painter, const QPen& pen);
    // Strokes the collected polylines band by band where the painter allows
    // it; false (nothing drawn) where it does not.
    bool StrokePolylinesInBands(QPainter* painter, const QPen& pen);
    // Fills the dense columns' spans of a one-pixel line: whole rows solid,
    // the end rows by the share of them the line covers.
    void DrawColumnSpans(QPainter* painter, const QVector<ZCurveGeometry::ColumnSpan>& spans,
                         const QColor& color);
    // Fills the area between the points and the dependent axis's zero, the
    // outline of a dense run reduced to pixel columns.
    void DrawAreaUnderCurve(QPainter* painter, const QVector<QPointF>& points);
    void DrawExcludedPoints(QPainter* painter, const QVector<QPointF>& points);
    void DrawSelectedPoints(QPainter* painter, const QVector<QPointF>& points);
    // Draws the marks of the points in the colour.
    void DrawPointSet(QPainter* painter, const QVector<QPointF>& points, const QColor& color);
    // Draws round marks, each whole-pixel rectangle of a pixel column once
    // where the renderer reduces to pixel columns.
    void DrawDataPoints(QPainter* painter, const QVector<QPointF>& points);
    // Draws crosses, the first of each pixel a pixel column's crosses are
    // centred in where the renderer reduces to pixel columns.
    void DrawDataPointCrosses(QPainter* painter, const QVector<QPointF>& points);
    void DrawDataPointMark(QPainter* painter, const QPointF& point, int size, bool cross);
    void DrawSymbolAt(QPainter* painter, QSvgRenderer* renderer, const QPointF& point, double width,
                      double height);
    void DrawDataSymbols(QPainter* painter);
    // Draws the newest points while data arrive, fading (the head of data).
    void DrawHeadOfData(QPainter* painter);

private:
    // Calls draw with each point and its place (a whole-pixel position, as
    // placeOf gives it), skipping, where the renderer reduces to pixel
    // columns, a point whose place an earlier point of the same run of
    // points in one column (the place's x) took.
    // (A template over the two callables, defined and used in the source.)
    template <typename PlaceOf, typename Draw>
    void ForEachNewPlace(const QVector<QPointF>& points, PlaceOf placeOf, Draw draw);

    ZTwoDimensionDataRender& m_render;
    // The lines of the crosses drawn, kept for their memory.
    QVector<QLineF> m_crossLines;
    // The spans' rectangles a painter fills, by their alpha.
    std::vector<std::pair<int, QRect>> m_spanFills;
    // The rows of one pixel column already marked, and the words of it in use.
    std::vector<uint64_t> m_markRows;
    std::vector<int> m_markRowWords;
};
