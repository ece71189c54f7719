// The layers ZTwoDimensionDataRender paints from its collected geometry:
// connecting lines, areas, marks, symbols and the head of the data.

#include "Render/TwoDimension/ZTwoDimensionDataRenderLayers.h"

#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderDrawing.h"

#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "Foundation/Timers/ZStopwatch.h"
#include "Plot/ZDataSymbolRenderer.h"
#include "Plot/ZLinearAxis.h"
#include "Render/Contracts/IRendererDataBundle.h"
#include "Render/CurveFits/ZCurveFitDisplayItem.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/SingleValue/ZSingleValueDataRenderer.h"
#include "Render/TwoDimension/ZPixelBlock.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderDrawing.h"

#include <QGraphicsSceneResizeEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>
#include <QSvgRenderer>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The outline colour of an inactive curve.
const QColor kInactiveOutlineColor(200, 200, 200, 255);
// The fade per point of the head of the data.
constexpr double kHeadOfDataFade = 255.0 / 21.0;
// Wide solid lines drawn into an image are stroked band by band of columns:
// each band paints through a view of the image's own pixels that holds only
// those columns, with only the part of each line that reaches the band. Qt's
// rasterizer takes far more than linear time over the cells of one dense
// outline (a noisy run of thousands of points): it walks a row's cells as a
// list for every cell it adds, and a band bounds the rows' lengths. The
// pixels are the same: what a band leaves out of a line is a closed piece of
// outline wholly beside the band, which adds no coverage inside it, and the
// view's edges clip as the image's own edges do. Measured on the dense runs
// of 10^5 and 10^6 points, bands of 16 columns stroke with 7 to 12 % fewer
// instructions than bands of 32 (bands of 8 repeat too much of each line).
constexpr int kStrokeBandPixels = 16;
// A line of fewer points (a game's run of a few hundred) is cut into wider
// bands, as each band costs a painter of its own; measured on a 200-point
// run, this cuts the stroke's work by two fifths. A line of fewer points
// still is stroked whole.
constexpr int kDenseStrokeMinimumPoints = 256;
constexpr int kSparseStrokeBandPixels = 128;
constexpr int kBandedStrokeMinimumPoints = 32;

bool CanStrokeInBands(const QPainter& painter, const QPen& pen)
{
    const QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image || !painter.paintEngine() ||
        painter.paintEngine()->type() != QPaintEngine::Raster)
        return false;
    const QImage* image = static_cast<const QImage*>(device);
    // A view must start 32-bit aligned (whole pixels of a 32-bit image do);
    // a one-pixel pen goes Qt's own fast way; dashes depend on where a line
    // starts; a mitre reaches past the margin.
    return image->depth() == 32 && image->devicePixelRatio() == 1.0 && image->width() > kStrokeBandPixels &&
           pen.style() == Qt::SolidLine && !pen.isCosmetic() && pen.widthF() > 1.0 &&
           pen.capStyle() == Qt::FlatCap && pen.joinStyle() == Qt::BevelJoin &&
           pen.brush().style() == Qt::SolidPattern &&
           painter.combinedTransform().type() == QTransform::TxNone && !painter.hasClipping() &&
           painter.opacity() == 1.0 && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

} // namespace

// ---- layers ----------------------------------------------------------------

void ZTwoDimensionDataRenderLayers::DrawGeometry(QPainter* painter)
{
    m_render.m_geometry.FlushColumnRun();
    const ZCurveGeometry& g = m_render.m_geometry;
    const QColor drawing = m_render.GetDrawingColor();
    painter->setRenderHint(QPainter::Antialiasing, m_render.antialiasedDrawing);
    const bool coloured = m_render.active || m_render.colorChoiceStrategy != 1;

    if (m_render.showAreaUnderCurve && coloured) {
        if (!g.selectedRuns.isEmpty()) {
            for (const QVector<QLineF>& run : g.selectedRuns) {
                QVector<QPointF> polygon;
                for (const QLineF& segment : run)
                    polygon.append(segment.p1());
                if (!run.isEmpty())
                    polygon.append(run.last().p2());
                DrawAreaUnderCurve(painter, polygon);
            }
        } else if (!(m_render.m_bundle &&
                     (m_render.m_bundle->HasSelections(1) || m_render.m_bundle->HasSelections(0)))) {
            if (g.hasChunkJoin && !g.markPoints.isEmpty()) {
                QVector<QPointF> joined;
                joined.reserve(g.markPoints.size() + 1);
                joined.append(g.chunkJoin);
                joined += g.markPoints;
                DrawAreaUnderCurve(painter, joined);
            } else {
                DrawAreaUnderCurve(painter, g.markPoints);
            }
        }
    }

    if (m_render.showDataPoints && !g.excludedPoints.isEmpty())
        DrawExcludedPoints(painter, g.excludedPoints);

    if (coloured) {
        if (!g.selectedRuns.isEmpty()) {
            double width = 3.0 * m_render.lineThicknessSetting;
            if (m_render.showDataPoints)
                width = std::max(width, 2.0 * m_render.dataPointSize);
            QColor yellow(Qt::yellow);
            yellow.setAlpha(drawing.alpha());
            painter->setPen(QPen(QBrush(yellow), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            painter->setBrush(QBrush(yellow));
            for (const QVector<QLineF>& run : g.selectedRuns)
                if (!run.isEmpty())
                    painter->drawLines(run);
        }
        if (!g.loneSelectedPoints.isEmpty())
            DrawSelectedPoints(painter, g.loneSelectedPoints);
    }

    if (m_render.fillDescenderOrRectangle && !g.bars.isEmpty()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QBrush(drawing));
        painter->drawRects(g.bars);
    }

    if (m_render.showConnectingLines) {
        const Qt::PenStyle style =
            m_render.useSolidLine ? Qt::SolidLine : m_render.PenStyleOf(m_render.lineStyle);
        QColor color = drawing;
        if (m_render.useBlackForConnectingLine) {
            if (m_render.active || m_render.colorChoiceStrategy == 0)
                color = Qt::black;
            else if (m_render.colorChoiceStrategy == 1 && m_render.fillDescenderOrRectangle)
                color = kInactiveOutlineColor;
            color.setAlpha(drawing.alpha());
        }
        const QPen pen(QBrush(color), m_render.lineThicknessSetting, style, Qt::FlatCap, Qt::BevelJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // Segments that join are drawn as one polyline: flat ends of separate
        // segments meeting at a point leave a lighter seam there under
        // antialiasing, so a thick curve looked dotted.
        m_render.m_polylinePoints.clear();
        m_render.m_polylineStarts.clear();
        for (const QLineF& segment : g.curveSegments) {
            if (m_render.m_polylinePoints.isEmpty() || m_render.m_polylinePoints.last() != segment.p1()) {
                m_render.m_polylineStarts.append(m_render.m_polylinePoints.size());
                m_render.m_polylinePoints.append(segment.p1());
            }
            m_render.m_polylinePoints.append(segment.p2());
        }
        if (!m_render.strokeInBands || !StrokePolylinesInBands(painter, pen))
            DrawPolylinesInClip(painter, pen);
        if (!g.columnSpans.isEmpty())
            DrawColumnSpans(painter, g.columnSpans, color);
    }

    if (m_render.showDataPoints && !g.markPoints.isEmpty())
        m_render.DrawPointSet(painter, g.markPoints, drawing);

    // The bars belong to every accepted point, also when data points are
    // hidden, so they are drawn from their own lists.
    if (m_render.GetShowDependentUncertainty()) {
        painter->drawLines(g.dependentErrorStems);
        painter->drawLines(g.dependentUpperTicks);
        painter->drawLines(g.dependentLowerTicks);
    }
    if (m_render.GetShowIndependentUncertainty()) {
        painter->drawLines(g.independentErrorStems);
        painter->drawLines(g.independentPlusTicks);
        painter->drawLines(g.independentMinusTicks);
    }
}

void ZTwoDimensionDataRenderLayers::DrawPolylinesInClip(QPainter* painter, const QPen& pen)
{
    // A recording repaints a few pixels a poll: a solid line is stroked only
    // along the segments that come near the clip. Each piece ends at a point
    // farther from the clip than the pen's join and its antialiasing reach,
    // so every pixel inside the clip is what the whole line gives it. The
    // pieces of one line are stroked together, as one path: a line that
    // comes back over itself inside the clip would otherwise blend its
    // pieces' edges twice where they overlap. Dashes keep their whole line:
    // their pattern runs from its start.
    QRectF keep;
    const bool cull = painter->hasClipping() && pen.style() == Qt::SolidLine;
    if (cull) {
        const double margin = std::max(1.0, pen.widthF()) + 2.0;
        keep = painter->clipBoundingRect().adjusted(-margin, -margin, margin, margin);
    }
    const QPointF* points = m_render.m_polylinePoints.constData();
    const auto near = [&keep](const QPointF& a, const QPointF& b) {
        return std::max(a.x(), b.x()) >= keep.left() && std::min(a.x(), b.x()) <= keep.right() &&
               std::max(a.y(), b.y()) >= keep.top() && std::min(a.y(), b.y()) <= keep.bottom();
    };
    for (int r = 0; r < m_render.m_polylineStarts.size(); ++r) {
        const int first = m_render.m_polylineStarts.at(r);
        const int end = r + 1 < m_render.m_polylineStarts.size() ? m_render.m_polylineStarts.at(r + 1)
                                                                 : m_render.m_polylinePoints.size();
        if (!cull || end - first < 2) {
            painter->drawPolyline(points + first, end - first);
            continue;
        }
        // The first piece waits: a line with one piece is drawn as it is.
        int firstStart = -1;
        int firstEnd = -1;
        QPainterPath pieces;
        const auto addPiece = [&](int from, int to) {
            if (firstStart < 0) {
                firstStart = from;
                firstEnd = to;
                return;
            }
            if (pieces.isEmpty()) {
                pieces.moveTo(points[firstStart]);
                for (int k = firstStart + 1; k < firstEnd; ++k)
                    pieces.lineTo(points[k]);
            }
            pieces.moveTo(points[from]);
            for (int k = from + 1; k < to; ++k)
                pieces.lineTo(points[k]);
        };
        int pieceStart = -1;
        for (int i = first; i + 1 < end; ++i) {
            const bool kept = near(points[i], points[i + 1]);
            if (kept && pieceStart < 0)
                pieceStart = i;
            if (!kept && pieceStart >= 0) {
                addPiece(pieceStart, i + 1);
                pieceStart = -1;
            }
        }
        if (pieceStart >= 0)
            addPiece(pieceStart, end);
        if (!pieces.isEmpty())
            painter->drawPath(pieces);
        else if (firstStart >= 0)
            painter->drawPolyline(points + firstStart, firstEnd - firstStart);
    }
}

bool ZTwoDimensionDataRenderLayers::StrokePolylinesInBands(QPainter* painter, const QPen& pen)
{
    if (m_render.m_polylinePoints.size() < kBandedStrokeMinimumPoints || !CanStrokeInBands(*painter, pen))
        return false;
    QImage* image = static_cast<QImage*>(painter->device());
    const int bytesPerPixel = image->depth() / 8;
    uchar* bits = image->bits();
    // Per polyline, the largest x up to each point and the smallest from it
    // on: both never fall along the line, so the points wholly left or right
    // of a band are a prefix and a suffix found by bisection.
    const int total = m_render.m_polylinePoints.size();
    m_render.m_polylineReachLeft.resize(total);
    m_render.m_polylineReachRight.resize(total);
    for (int r = 0; r < m_render.m_polylineStarts.size(); ++r) {
        const int first = m_render.m_polylineStarts.at(r);
        const int end =
            r + 1 < m_render.m_polylineStarts.size() ? m_render.m_polylineStarts.at(r + 1) : total;
        double highest = -std::numeric_limits<double>::infinity();
        for (int i = first; i < end; ++i)
            m_render.m_polylineReachLeft[i] = highest =
                std::max(highest, m_render.m_polylinePoints.at(i).x());
        double lowest = std::numeric_limits<double>::infinity();
        for (int i = end; i-- > first;)
            m_render.m_polylineReachRight[i] = lowest = std::min(lowest, m_render.m_polylinePoints.at(i).x());
    }
    // A stroke with flat ends and bevel joins lies within half the pen's
    // width of its line, and a pixel's coverage depends only on the outline
    // in its own row at and left of it: a line cut at a point this far
    // beside a band changes nothing closer than a pixel to the band.
    const double margin = pen.widthF() / 2.0 + 1.0;
    const double* reachLeft = m_render.m_polylineReachLeft.constData();
    const double* reachRight = m_render.m_polylineReachRight.constData();
    const int bandPixels = m_render.m_polylinePoints.size() < kDenseStrokeMinimumPoints
                               ? kSparseStrokeBandPixels
                               : kStrokeBandPixels;
    for (int left = 0; left < image->width(); left += bandPixels) {
        const int width = std::min(bandPixels, image->width() - left);
        const double from = left - margin;
        const double to = left + width + margin;
        QImage view;
        std::unique_ptr<QPainter> band;
        for (int r = 0; r < m_render.m_polylineStarts.size(); ++r) {
            const int first = m_render.m_polylineStarts.at(r);
            const int end =
                r + 1 < m_render.m_polylineStarts.size() ? m_render.m_polylineStarts.at(r + 1) : total;
            // The line starts at the last point of its prefix left of the
            // band and ends at the first of its suffix right of it.
            const int leftOf = int(std::lower_bound(reachLeft + first, reachLeft + end, from) - reachLeft);
            const int rightOf = int(std::lower_bound(reachRight + first, reachRight + end, to) - reachRight);
            const int start = std::max(first, leftOf - 1);
            const int last = std::min(end - 1, rightOf);
            if (last <= start)
                continue;
            if (!band) {
                view = QImage(bits + left * bytesPerPixel, width, image->height(), image->bytesPerLine(),
                              image->format());
                band = std::make_unique<QPainter>(&view);
                band->setRenderHints(painter->renderHints());
                band->setPen(pen);
                band->setBrush(Qt::NoBrush);
                band->translate(-left, 0.0);
            }
            band->drawPolyline(m_render.m_polylinePoints.constData() + start, last - start + 1);
        }
    }
    return true;
}

void ZTwoDimensionDataRenderLayers::DrawColumnSpans(QPainter* painter,
                                                    const QVector<ZCurveGeometry::ColumnSpan>& spans,
                                                    const QColor& color)
{
    // Rows far beyond any device are left out (the mapping clamps pixels
    // to the axes' ends, which may lie far out when zoomed in).
    constexpr double kFarthestRow = 1 << 24;
    // Into a plain image, under no clip or a rectangle, the pixels are
    // blended in place: a fill call per row end costs more than the blend
    // itself. Anywhere else the painter fills them, batched by coverage.
    const QPaintDevice* device = painter->device();
    QImage* image = nullptr;
    QRect clip;
    if (device && device->devType() == QInternal::Image && painter->paintEngine() &&
        painter->paintEngine()->type() == QPaintEngine::Raster && painter->opacity() == 1.0 &&
        painter->compositionMode() == QPainter::CompositionMode_SourceOver) {
        const QTransform transform = painter->combinedTransform();
        auto* candidate = static_cast<QImage*>(const_cast<QPaintDevice*>(device));
        const bool whole = transform.type() <= QTransform::TxTranslate &&
                           transform.dx() == std::floor(transform.dx()) &&
                           transform.dy() == std::floor(transform.dy());
        if (candidate->format() == QImage::Format_ARGB32_Premultiplied &&
            candidate->devicePixelRatio() == 1.0 && whole) {
            clip = candidate->rect();
            bool rectangular = true;
            if (painter->hasClipping()) {
                const QRegion region = painter->clipRegion();
                rectangular =
                    region.rectCount() <= 1 && QRectF(region.boundingRect()) == painter->clipBoundingRect();
                clip &= transform.mapRect(region.boundingRect());
            }
            if (rectangular)
                image = candidate;
        }
    }
    const int dx = image ? int(painter->combinedTransform().dx()) : 0;
    const int dy = image ? int(painter->combinedTransform().dy()) : 0;
    const int stride = image ? image->bytesPerLine() / 4 : 0;
    uint32_t* bits = image ? reinterpret_cast<uint32_t*>(image->bits()) : nullptr;
    const QRgb rgb = color.rgba();
    // Source over, premultiplied: the source plus what its alpha leaves of
    // the pixel.
    const auto blend = [](uint32_t* pixel, QRgb source) {
        const uint32_t left = 255 - qAlpha(source);
        const uint32_t d = *pixel;
        const auto channel = [&](int shift) {
            return ((source >> shift) & 255u) + (((d >> shift) & 255u) * left + 127u) / 255u;
        };
        *pixel = channel(24) << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
    };
    // The painter's rectangles, by the colour's alpha share they get.
    std::vector<std::pair<int, QRect>>& fills = m_spanFills;
    fills.clear();
    const auto fill = [&](int x, int row, int rows, double coverage) {
        if (coverage <= 0.0 || rows <= 0)
            return;
        const int share = int(std::lround(std::min(1.0, coverage) * qAlpha(rgb)));
        if (share == 0)
            return;
        if (!image) {
            fills.emplace_back(share, QRect(x, row, 1, rows));
            return;
        }
        x += dx;
        row += dy;
        if (x < clip.left() || x > clip.right())
            return;
        const int from = std::max(row, clip.top());
        const int to = std::min(row + rows, clip.bottom() + 1);
        const QRgb source = qPremultiply(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), share));
        uint32_t* pixel = bits + ptrdiff_t(from) * stride + x;
        if (share == 255) {
            for (int r = from; r < to; ++r, pixel += stride)
                *pixel = source;
            return;
        }
        for (int r = from; r < to; ++r, pixel += stride)
            blend(pixel, source);
    };
    for (const ZCurveGeometry::ColumnSpan& span : spans) {
        double top = std::clamp(span.top, -kFarthestRow, kFarthestRow);
        double bottom = std::clamp(span.bottom, -kFarthestRow, kFarthestRow);
        // A line shorter than a pixel still covers a pixel's worth of its
        // column: at least one row's height, about its middle.
        if (bottom - top < 1.0) {
            const double middle = 0.5 * (top + bottom);
            top = middle - 0.5;
            bottom = middle + 0.5;
        }
        const int x = int(std::floor(span.left));
        const int first = int(std::floor(top));
        const int last = int(std::ceil(bottom)) - 1;
        if (first == last) {
            fill(x, first, 1, bottom - top);
            continue;
        }
        fill(x, first, 1, double(first + 1) - top);
        fill(x, first + 1, last - first - 1, 1.0);
        fill(x, last, 1, bottom - double(last));
    }
    if (fills.empty())
        return;
    std::sort(fills.begin(), fills.end(), [](const std::pair<int, QRect>& a, const std::pair<int, QRect>& b) {
        return a.first < b.first;
    });
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setRenderHint(QPainter::Antialiasing, false);
    QVector<QRect> rects;
    for (size_t i = 0; i < fills.size();) {
        const int share = fills[i].first;
        rects.clear();
        for (; i < fills.size() && fills[i].first == share; ++i)
            rects.append(fills[i].second);
        QColor shared = color;
        shared.setAlpha(share);
        painter->setBrush(shared);
        painter->drawRects(rects);
    }
    painter->restore();
}

void ZTwoDimensionDataRenderLayers::DrawAreaUnderCurve(QPainter* painter, const QVector<QPointF>& points)
{
    if (points.isEmpty() || !m_render.m_dependentAxis)
        return;
    const double y0 = m_render.m_drawing->ValueToPixel(m_render.m_dependentAxis, 0.0);
    // A run of more points than the device has columns is outlined through
    // each column's first, lowest, highest and last point: Qt fills an
    // outline of a million vertices in far more than linear time, and the
    // pixels it covers are the same.
    const QPaintDevice* device = painter->device();
    const QTransform transform = painter->combinedTransform();
    const double ratio = device && device->devicePixelRatioF() > 0.0 ? device->devicePixelRatioF() : 1.0;
    QPolygonF polygon;
    if (m_render.reduceToPixelColumns && device && transform.type() <= QTransform::TxScale &&
        points.size() > 2 * device->width() * ratio)
        polygon =
            ZCurveGeometry::ReducePolylineToColumns(points, transform.m11() * ratio, transform.dx() * ratio);
    else
        polygon = points;
    polygon.append(QPointF(points.last().x(), y0));
    polygon.append(QPointF(points.first().x(), y0));
    QColor color = m_render.GetDrawingColor();
    color.setAlpha(32);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(color));
    painter->drawPolygon(polygon, Qt::OddEvenFill);
}

void ZTwoDimensionDataRenderLayers::DrawExcludedPoints(QPainter* painter, const QVector<QPointF>& points)
{
    if (m_render.showDataPoints)
        m_render.DrawPointSet(painter, points, ZTwoDimensionDataRenderDrawing::InactiveDrawingColor());
    QColor cross = Qt::black;
    if (m_render.colorChoiceStrategy == 1 && !m_render.active)
        cross = m_render.GetDrawingColor();
    if (m_render.applyMasterOpacity)
        cross.setAlpha(int(m_render.ClampMasterOpacity(m_render.masterOpacity)));
    painter->setPen(QPen(QBrush(cross), 0));
    const double s = m_render.dataPointSize;
    QVector<QLineF> lines;
    lines.reserve(points.size() * 2);
    for (const QPointF& p : points) {
        lines.append(QLineF(p.x() - s, p.y() - s, p.x() + s, p.y() + s));
        lines.append(QLineF(p.x() + s, p.y() - s, p.x() - s, p.y() + s));
    }
    painter->drawLines(lines);
}

void ZTwoDimensionDataRenderLayers::DrawSelectedPoints(QPainter* painter, const QVector<QPointF>& points)
{
    double width = 4.0 * m_render.lineThicknessSetting;
    if (m_render.showDataPoints)
        width = std::max(width, 2.0 * m_render.dataPointSize);
    painter->setPen(QPen(QBrush(Qt::yellow), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    QVector<QLineF> lines;
    lines.reserve(points.size());
    for (const QPointF& p : points)
        lines.append(QLineF(p.x() - width / 2.0, p.y(), p.x() + width / 2.0, p.y()));
    painter->drawLines(lines);
}

void ZTwoDimensionDataRenderLayers::DrawPointSet(QPainter* painter, const QVector<QPointF>& points,
                                                 const QColor& color)
{
    painter->setPen(QPen(QBrush(color), 0));
    switch (m_render.dataPointAppearance) {
    case 0:
        painter->setBrush(QBrush(color));
        DrawDataPoints(painter, points);
        break;
    case 1:
        painter->setBrush(Qt::NoBrush);
        DrawDataPoints(painter, points);
        break;
    case 2:
        DrawDataPointCrosses(painter, points);
        break;
    default:
        break;
    }
}

template <typename PlaceOf, typename Draw>
void ZTwoDimensionDataRenderLayers::ForEachNewPlace(const QVector<QPointF>& points, PlaceOf placeOf,
                                                    Draw draw)
{
    // A mark drawn again where it already is adds nothing but a darker rim:
    // the marks of a dense run fall on the same few places of each pixel
    // column again and again. Of the points in one column one after the
    // other, the first at each place is drawn, the places' rows remembered
    // in a bitmap over the rows the marks take.
    int top = std::numeric_limits<int>::max();
    int bottom = std::numeric_limits<int>::min();
    if (m_render.reduceToPixelColumns && points.size() > 1) {
        for (const QPointF& p : points) {
            const int row = placeOf(p).y();
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    }
    constexpr int64_t kMostRows = int64_t(1) << 22;
    if (top > bottom || int64_t(bottom) - int64_t(top) >= kMostRows) {
        for (const QPointF& p : points)
            draw(p, placeOf(p));
        return;
    }
    std::vector<uint64_t>& seen = m_markRows;
    seen.assign(size_t(bottom - top) / 64 + 1, 0);
    std::vector<int>& touched = m_markRowWords;
    touched.clear();
    int column = std::numeric_limits<int>::min();
    for (const QPointF& p : points) {
        const QPoint place = placeOf(p);
        if (place.x() != column) {
            for (int word : touched)
                seen[size_t(word)] = 0;
            touched.clear();
            column = place.x();
        }
        const int row = place.y() - top;
        uint64_t& word = seen[size_t(row >> 6)];
        const uint64_t bit = uint64_t(1) << (row & 63);
        if (word & bit)
            continue;
        if (word == 0)
            touched.push_back(row >> 6);
        word |= bit;
        draw(p, place);
    }
}

void ZTwoDimensionDataRenderLayers::DrawDataPoints(QPainter* painter, const QVector<QPointF>& points)
{
    const double n = m_render.dataPointSize;
    const auto markOf = [n](const QPointF& p) {
        return QRectF(p.x() - n / 2.0, p.y() - n / 2.0, n, n).toRect();
    };
    // A round mark is drawn on whole pixels: its place is its rectangle's
    // corner, and each place of a column is drawn once.
    ForEachNewPlace(
        points, [&markOf](const QPointF& p) { return markOf(p).topLeft(); },
        [&](const QPointF& p, const QPoint&) { painter->drawEllipse(markOf(p)); });
}

void ZTwoDimensionDataRenderLayers::DrawDataPointCrosses(QPainter* painter, const QVector<QPointF>& points)
{
    const double s = m_render.dataPointSize;
    // A cross's place is the pixel its centre lies in: crosses within one
    // pixel cover the same pixels, a fraction of a pixel apart, so each
    // place of a column gets the cross of the first point there.
    const auto placeOf = [](const QPointF& p) {
        constexpr double kFarthest = 1 << 30;
        return QPoint(int(std::floor(std::clamp(p.x(), -kFarthest, kFarthest))),
                      int(std::floor(std::clamp(p.y(), -kFarthest, kFarthest))));
    };
    QVector<QLineF>& lines = m_crossLines;
    lines.clear();
    lines.reserve(std::min(points.size(), 1 << 16) * 2);
    ForEachNewPlace(points, placeOf, [&](const QPointF& p, const QPoint&) {
        lines.append(QLineF(p.x() - s, p.y(), p.x() + s, p.y()));
        lines.append(QLineF(p.x(), p.y() - s, p.x(), p.y() + s));
    });
    painter->drawLines(lines);
}

void ZTwoDimensionDataRenderLayers::DrawDataPointMark(QPainter* painter, const QPointF& point, int size,
                                                      bool cross)
{
    if (cross) {
        painter->drawLine(QLineF(point.x() - size, point.y(), point.x() + size, point.y()));
        painter->drawLine(QLineF(point.x(), point.y() - size, point.x(), point.y() + size));
        return;
    }
    const int half = size / 2;
    painter->drawEllipse(QRectF(point.x() - half, point.y() - half, size, size).toRect());
}

void ZTwoDimensionDataRenderLayers::DrawSymbolAt(QPainter* painter, QSvgRenderer* renderer,
                                                 const QPointF& point, double width, double height)
{
    if (renderer)
        renderer->render(painter, QRectF(point.x() - width / 2.0, point.y() - height / 2.0, width, height));
}

void ZTwoDimensionDataRenderLayers::DrawDataSymbols(QPainter* painter)
{
    if (!m_render.showDataSymbol || !m_render.m_bundle || m_render.windowStartIndex == m_render.NoIndex ||
        m_render.windowEndIndex == m_render.NoIndex || m_render.nextIndexToDraw == m_render.NoIndex ||
        m_render.nextIndexToDraw < m_render.windowStartIndex)
        return;
    ZDataSymbol symbol = m_render.dataSymbol.GetSymbol();
    symbol.SetColor(m_render.GetDrawingColor().rgba());
    ZDataSymbolRenderer coloured(symbol);
    QSvgRenderer* renderer = coloured.GetRenderer();
    const uint32_t step =
        uint32_t(std::max(1.0, (double(m_render.nextIndexToDraw) - m_render.windowStartIndex + 1.0) / 5.0));
    for (uint64_t i = uint64_t(m_render.windowStartIndex) + step; i <= m_render.nextIndexToDraw; i += step) {
        ZDataValue x;
        ZDataValue y;
        if (!m_render.m_bundle->ReadPoint(uint32_t(i), x, y))
            continue;
        if (x.HasAttributes(ZDataValue::ExcludedBit) || y.HasAttributes(ZDataValue::ExcludedBit))
            continue;
        QPointF pixel;
        if (!m_render.MapDataPointToPixels(x, y, pixel))
            continue;
        DrawSymbolAt(painter, renderer, pixel, m_render.dataSymbolSize, m_render.dataSymbolSize);
    }
}

void ZTwoDimensionDataRenderLayers::DrawHeadOfData(QPainter* painter)
{
    if (!m_render.showHeadOfDataWhenRecording || !m_render.m_bundle ||
        !(m_render.m_bundle->IsReceivingData() || m_render.m_bundle->IsSourceActive()))
        return;
    const uint32_t n = m_render.m_bundle->GetPointCount();
    if (n == 0)
        return;
    QColor color("darkorange");
    double alpha = 255.0;
    const uint32_t last = n - 1;
    const uint32_t lowest = n > uint32_t(HeadOfDataPoints) ? n - HeadOfDataPoints : 0;
    for (uint32_t index = last + 1; index-- > lowest;) {
        ZDataValue x;
        ZDataValue y;
        QPointF pixel;
        if (!m_render.m_bundle->ReadPoint(index, x, y) || !m_render.MapDataPointToPixels(x, y, pixel))
            continue;
        painter->setPen(QPen(QBrush(color), 0));
        painter->setBrush(QBrush(color));
        DrawDataPointMark(painter, pixel, m_render.dataPointSize, false);
        alpha = std::max(0.0, alpha - kHeadOfDataFade);
        color.setAlpha(int(alpha));
    }
}

ZTwoDimensionDataRenderLayers::ZTwoDimensionDataRenderLayers(ZTwoDimensionDataRender& owner) : m_render(owner)
{
}
