// The incremental drawing of ZTwoDimensionDataRender: the drawing window and
// its cursor, the timer, the off-screen image, the chunk-size control, the
// mapping of points to pixels and the painting of the collected geometry and
// of the overlays.

#include "Render/ZTwoDimensionDataRender.h"

#include "DataStore/Values/ZDataValue.h"
#include "Foundation/ZDataSymbol.h"
#include "Foundation/ZStopwatch.h"
#include "Plot/ZDataSymbolRenderer.h"
#include "Plot/ZLinearAxis.h"
#include "Render/IRendererDataBundle.h"
#include "Render/ZCurveFitDisplayItem.h"
#include "Render/ZPixelBlock.h"
#include "Render/ZPlotArea.h"
#include "Render/ZSingleValueDataRenderer.h"

#include <QGraphicsSceneResizeEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSvgRenderer>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Colours of an inactive curve.
const QColor kInactiveDrawingColor(235, 235, 235, 255);
const QColor kInactiveOutlineColor(200, 200, 200, 255);
// The newest points drawn as the head of the data, and the fade per point.
constexpr int kHeadOfDataPoints = 21;
constexpr double kHeadOfDataFade = 255.0 / 21.0;
// The chunk size moves only when the measured rate differs by more than this.
constexpr double kTuningDeadBand = 0.15;
// Points read from the bundle at a time while a chunk is drawn.
constexpr uint32_t kReadBlockPoints = 4096;

// A double cut into an unsigned index, clamped in double first so that no
// conversion is undefined.
uint32_t ClampToIndex(double value)
{
    if (!(value > 0.0))
        return 0;
    constexpr double highest = double(ZTwoDimensionDataRender::NoIndex - 1);
    return value >= highest ? ZTwoDimensionDataRender::NoIndex - 1 : uint32_t(value);
}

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

// ---- mapping ---------------------------------------------------------------

double ZTwoDimensionDataRender::ValueToPixel(const ZLinearAxis* axis, double value) const
{
    if (std::isinf(value)) {
        const double maximum = axis->GetMaximum();
        value = value > 0 ? maximum + std::abs(maximum) : axis->GetMinimum() - std::abs(maximum);
    }
    return axis->ValueToPosition(value);
}

bool ZTwoDimensionDataRender::MapDataPointToPixels(const ZDataValue& x, const ZDataValue& y,
                                                   QPointF& pixel) const
{
    if (!m_independentAxis || !m_dependentAxis)
        return false;
    if (!x.IsRealNumber() || !y.IsRealNumber())
        return false;
    const double px = ValueToPixel(m_independentAxis, x.GetRawValue());
    const double py = ValueToPixel(m_dependentAxis, y.GetRawValue());
    if (!std::isfinite(px) || !std::isfinite(py))
        return false;
    pixel = QPointF(px, py);
    return true;
}

QColor ZTwoDimensionDataRender::GetDrawingColor() const
{
    const int masterAlpha = int(ClampMasterOpacity(masterOpacity));
    QColor color = baseColor.isValid() ? baseColor : QColor(Qt::black);
    if (active) {
        if (applyMasterOpacity)
            color.setAlpha(masterAlpha);
        return color;
    }
    if (colorChoiceStrategy == 1) {
        color = kInactiveDrawingColor;
        if (applyMasterOpacity)
            color.setAlpha(masterAlpha);
    } else if (colorChoiceStrategy == 2) {
        color.setAlpha(applyMasterOpacity ? int(std::max(1.0, masterOpacity * 0.5)) : 80);
    }
    return color;
}

ZCurveGeometry::Style ZTwoDimensionDataRender::GeometryStyle() const
{
    ZCurveGeometry::Style style;
    style.showConnectingLines = showConnectingLines;
    style.connectingLineStyle = connectingLineStyle;
    style.collectMarks = showDataPoints || showAreaUnderCurve;
    style.fillDescenderOrRectangle = fillDescenderOrRectangle;
    return style;
}

void ZTwoDimensionDataRender::AddUncertaintyBars(uint32_t index, const QPointF& pixel, bool independent,
                                                 bool dependent)
{
    if (!m_bundle)
        return;
    if (m_independentAxis && independent) {
        const ZCurveGeometry::Arms arms = ZCurveGeometry::MakeArms(m_bundle->GetUncertainty(0, index, 1),
                                                                   m_bundle->GetUncertainty(0, index, 0),
                                                                   m_independentAxis->UnitsToPixels(1.0));
        m_geometry.AddIndependentBar(pixel, arms);
    }
    if (m_independentAxis && m_dependentAxis && dependent) {
        const ZCurveGeometry::Arms arms = ZCurveGeometry::MakeArms(m_bundle->GetUncertainty(1, index, 1),
                                                                   m_bundle->GetUncertainty(1, index, 0),
                                                                   m_dependentAxis->UnitsToPixels(1.0));
        m_geometry.AddDependentBar(pixel, arms);
    }
}

ZTwoDimensionDataRender::AxisMapping ZTwoDimensionDataRender::MappingOf(const ZLinearAxis* axis) const
{
    AxisMapping mapping;
    mapping.axis = axis;
    if (!axis)
        return mapping;
    mapping.horizontal = axis->IsHorizontal();
    mapping.minimum = axis->GetMinimum();
    mapping.pixelsPerUnit = axis->UnitsToPixels(1.0);
    mapping.origin = axis->ValueToPosition(mapping.minimum);
    // The ends the axis clamps its positions to.
    const double a = axis->ValueToPosition(1e300);
    const double b = axis->ValueToPosition(-1e300);
    mapping.lowest = std::min(a, b);
    mapping.highest = std::max(a, b);
    if (!std::isfinite(mapping.minimum) || !std::isfinite(mapping.pixelsPerUnit) ||
        !std::isfinite(mapping.origin) || !(mapping.lowest <= mapping.highest))
        return mapping;
    mapping.straight = true;
    const double maximum = axis->GetMaximum();
    const double probes[] = {mapping.minimum,
                             maximum,
                             0.5 * (mapping.minimum + maximum),
                             0.0,
                             mapping.minimum - 123.456,
                             3.0 * maximum + 1.0,
                             -7.25e6,
                             7.25e6};
    for (double v : probes) {
        const double own = MapValue(mapping, v);
        const double axisPosition = axis->ValueToPosition(v);
        if (!(own == axisPosition || (std::isnan(own) && std::isnan(axisPosition)))) {
            mapping.straight = false;
            break;
        }
    }
    return mapping;
}

// Inlined into the point loop, where it runs twice per point.
Q_ALWAYS_INLINE double ZTwoDimensionDataRender::MapValue(const AxisMapping& mapping, double value) const
{
    if (!mapping.straight || !std::isfinite(value))
        return ValueToPixel(mapping.axis, value);
    const double offset = (value - mapping.minimum) * mapping.pixelsPerUnit;
    const double position = mapping.horizontal ? mapping.origin + offset : mapping.origin - offset;
    return std::clamp(position, mapping.lowest, mapping.highest);
}

namespace {

// A real value without attributes needs no further look.
bool IsPlainReal(const ZDataValue& value)
{
    return value.GetFlags() == ZDataValue::Real && !std::isnan(value.GetRawValue());
}

} // namespace

void ZTwoDimensionDataRender::ProcessChunkPoint(uint32_t index, const ZDataValue& x, const ZDataValue& y,
                                                const ChunkSettings& settings)
{
    if (!(IsPlainReal(x) || x.IsRealNumber()) || !(IsPlainReal(y) || y.IsRealNumber())) {
        ++unmappablePointCount;
        return;
    }
    const QPointF pixel(MapValue(settings.independent, x.GetRawValue()),
                        MapValue(settings.dependent, y.GetRawValue()));
    if (!std::isfinite(pixel.x()) || !std::isfinite(pixel.y())) {
        ++unmappablePointCount;
        return;
    }
    // The Manhattan length without branches on the signs (noisy data would
    // mispredict them at every point).
    const QPointF& last = m_geometry.lastAcceptedPixel;
    if (m_geometry.hasLastPixel &&
        std::abs(pixel.x() - last.x()) + std::abs(pixel.y() - last.y()) <= minPointSpacingPixels) {
        ++skippedPointCount;
        return;
    }
    if (x.HasAttributes(ZDataValue::ExcludedBit) || y.HasAttributes(ZDataValue::ExcludedBit)) {
        m_geometry.AddExcludedPoint(pixel);
        return;
    }
    const bool selected =
        x.HasAttributes(ZDataValue::SelectedBit) || y.HasAttributes(ZDataValue::SelectedBit);
    if (selected || !settings.joinColumns || !m_geometry.JoinColumnRun(pixel, settings.style.collectMarks))
        m_geometry.AddCurvePoint(pixel, selected, settings.style);
    if (settings.independentBars || settings.dependentBars)
        AddUncertaintyBars(index, pixel, settings.independentBars, settings.dependentBars);
}

namespace {

bool IsFinite(double value)
{
    return std::abs(value) <= std::numeric_limits<double>::max();
}

} // namespace

bool ZTwoDimensionDataRender::MapsToFinitePixels(const AxisMapping& mapping)
{
    return mapping.straight && IsFinite(mapping.origin) && IsFinite(mapping.minimum) &&
           IsFinite(mapping.pixelsPerUnit) && mapping.pixelsPerUnit != 0.0 && IsFinite(mapping.lowest) &&
           IsFinite(mapping.highest);
}

void ZTwoDimensionDataRender::DrawBlockInColumns(const double* xs, const uint32_t* xFlags, const double* ys,
                                                 const uint32_t* yFlags, int count,
                                                 const ChunkSettings& settings)
{
    // MapValue's arithmetic for a finite value on a straight axis, with the
    // direction in the sign of the scale (origin + (-offset) is origin -
    // offset, and a product's sign comes out exactly). The axes' numbers are
    // all finite and their scales not 0: a finite value maps to a finite
    // pixel (an overflow clamps to an end).
    auto straight = [](const AxisMapping& m) {
        ZPixelBlock::Axis axis;
        axis.origin = m.origin;
        axis.minimum = m.minimum;
        axis.scale = m.horizontal ? m.pixelsPerUnit : -m.pixelsPerUnit;
        axis.lowest = m.lowest;
        axis.highest = m.highest;
        return axis;
    };
    if (!m_pixelBlock)
        m_pixelBlock = std::make_unique<ZPixelBlock>();
    m_pixelBlock->Map(xs, xFlags, ys, yFlags, count, straight(settings.independent),
                      straight(settings.dependent), minPointSpacingPixels);
    int i = 0;
    while (i < count) {
        const int taken = m_geometry.JoinColumnRunSpaced(*m_pixelBlock, i, skippedPointCount);
        i += taken;
        nextIndexToDraw += uint32_t(taken);
        if (i < count) {
            // A point that starts a new column or is not plain, or no
            // column run open: the long way.
            ProcessChunkPoint(nextIndexToDraw, ZDataValue::FromRaw(xFlags[i], xs[i]),
                              ZDataValue::FromRaw(yFlags[i], ys[i]), settings);
            ++i;
            ++nextIndexToDraw;
        }
    }
}

void ZTwoDimensionDataRender::SetPixelColumnsFor(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    const QTransform transform = painter.combinedTransform();
    if (!reduceToPixelColumns || !showConnectingLines || connectingLineStyle != 0 || !device ||
        transform.type() > QTransform::TxScale) {
        m_geometry.ClearPixelColumns();
        return;
    }
    // Columns of the device's own pixels (a high-density device has more
    // than its logical width).
    const double ratio = device->devicePixelRatioF() > 0.0 ? device->devicePixelRatioF() : 1.0;
    double left = 0.0;
    double right = device->width() * ratio;
    if (painter.hasClipping()) {
        const QRectF clip = transform.mapRect(painter.clipBoundingRect());
        left = std::max(left, clip.left() * ratio);
        right = std::min(right, clip.right() * ratio);
    }
    // A thick pen reaches into the view from points just outside it.
    const double reach = (std::max(1, lineThicknessSetting) * std::abs(transform.m11()) + 2.0) * ratio;
    m_geometry.SetPixelColumns(transform.m11() * ratio, transform.dx() * ratio, left - reach, right + reach);
}

// ---- the drawing window ----------------------------------------------------

bool ZTwoDimensionDataRender::IsSingleValueLineShown() const
{
    return singleValueRenderer && singleValueRenderer->isVisible();
}

void ZTwoDimensionDataRender::StartIncrementalDrawing()
{
    if (IsSingleValueLineShown()) {
        StopIncrementalDrawing();
        return;
    }
    if (!showRenderer)
        return;
    drawingStopped = false;
    if (drawTimerId == -1)
        drawTimerId = startTimer(int(drawTimerIntervalMs), Qt::CoarseTimer);
    Redraw();
}

void ZTwoDimensionDataRender::StopIncrementalDrawing()
{
    drawingStopped = true;
    if (drawTimerId != -1)
        killTimer(drawTimerId);
    drawTimerId = -1;
}

void ZTwoDimensionDataRender::Redraw()
{
    m_geometry.Reset();
    skippedPointCount = 0;
    unmappablePointCount = 0;
    if (m_dependentAxis)
        m_geometry.baselinePoint = QPointF(0.0, ValueToPixel(m_dependentAxis, 0.0));

    barWidthUnits = 0.05;
    ZDataValue x0;
    ZDataValue y0;
    ZDataValue x1;
    ZDataValue y1;
    const bool first = m_bundle && m_bundle->ReadPoint(0, x0, y0);
    const bool second = m_bundle && m_bundle->ReadPoint(1, x1, y1);
    if (first && second && x0.IsRealNumber() && x1.IsRealNumber()) {
        barWidthUnits = (x1.GetRawValue() - x0.GetRawValue()) / 2.3;
    } else if (m_independentAxis) {
        const double minorCount = m_independentAxis->GetScaleValues().GetMinorDivisionCount();
        const double major = m_independentAxis->GetScaleValues().GetMajorDivisionSize();
        barWidthUnits = minorCount > 0.0 ? major / minorCount : major;
    }
    const double half = m_independentAxis ? m_independentAxis->UnitsToPixels(barWidthUnits) : 0.0;
    m_geometry.halfBarWidthPixels = std::isfinite(half) ? half : 0.0;

    if (!m_bundle) {
        // Nothing to draw once the bundle is gone.
        windowStartIndex = NoIndex;
        windowEndIndex = NoIndex;
        nextIndexToDraw = NoIndex;
    } else if (m_bundle->AreAllInputsValid()) {
        nextIndexToDraw = NoIndex;
        windowStartIndex = 0;
        windowEndIndex = 0;
        const uint32_t n = m_bundle->GetPointCount();
        if (n == 0) {
            windowStartIndex = NoIndex;
            windowEndIndex = NoIndex;
        } else {
            windowEndIndex = n - 1;
            if (m_bundle->HasConstantIndependentStep() && m_independentAxis) {
                const double start = first && x0.IsRealNumber() ? x0.GetRawValue() : std::nan("");
                const double step = m_bundle->GetIndependentStep();
                const double xmin = m_independentAxis->GetMinimum();
                const double xmax = m_independentAxis->GetMaximum();
                // Only a finite positive step and a real first value cut the
                // window; anything else draws the whole run.
                if (std::isfinite(step) && step > 0.0 && std::isfinite(start)) {
                    windowStartIndex = xmin > start ? ClampToIndex((xmin - start) / step) : 0;
                    const uint32_t e = ClampToIndex(std::ceil((xmax - start) / step) + 1.0);
                    if (e < windowEndIndex)
                        windowEndIndex = e;
                    nextIndexToDraw = windowStartIndex;
                }
            }
        }
        const bool hasWindow =
            windowStartIndex != NoIndex && windowEndIndex != NoIndex && windowStartIndex <= windowEndIndex;
        if (hasWindow && windowEndIndex - windowStartIndex > pointsPerPaint) {
            SetImageEnabled(true);
        } else if (imageEnabled) {
            imageEnabled = false;
            m_image.reset();
        }
    } else {
        // An input without valid data: an empty window.
        windowStartIndex = 7;
        windowEndIndex = 6;
    }
    if (m_imageState == ImageState::Drawn)
        m_imageState = ImageState::Undefined;
    update();
}

void ZTwoDimensionDataRender::OnDataAppended(uint32_t lastIndex)
{
    QRectF changed;
    if (m_bundle && m_bundle->AreAllInputsValid()) {
        if (windowStartIndex == NoIndex) {
            Redraw();
        } else {
            changed = AppendedRect(windowEndIndex, lastIndex);
            windowEndIndex = lastIndex;
            if (!imageEnabled && windowStartIndex <= windowEndIndex &&
                windowEndIndex - windowStartIndex > pointsPerPaint) {
                // The run outgrew direct drawing: carry what is drawn so far
                // into a new image and go on chunk by chunk from there.
                SetImageEnabled(true);
                if (QImage* image = ImageToDrawInto()) {
                    QPainter painter(image);
                    painter.setBrush(Qt::NoBrush);
                    DrawGeometry(&painter);
                }
                changed = QRectF();
            }
        }
    }
    // A recording adds a few points a poll: repainting only where they go
    // spares the axes, the grid and the other curves most of a repaint.
    if (changed.isNull())
        update();
    else
        update(changed);
}

QRectF ZTwoDimensionDataRender::AppendedRect(uint32_t previousEnd, uint32_t lastIndex) const
{
    if (imageEnabled || showAreaUnderCurve || fillDescenderOrRectangle || GetShowIndependentUncertainty() ||
        GetShowDependentUncertainty() || IsSingleValueLineShown() || !m_bundle || previousEnd == NoIndex ||
        lastIndex == NoIndex || lastIndex < previousEnd)
        return QRectF();
    const uint32_t head = lastIndex > uint32_t(kHeadOfDataPoints) ? lastIndex - kHeadOfDataPoints : 0;
    uint32_t first = std::min(previousEnd, head);
    if (first > 0)
        --first;
    QVector<ZDataValue> xs;
    QVector<ZDataValue> ys;
    m_bundle->ReadPoints(first, lastIndex - first + 1, xs, ys);
    // Points have no size, and QRectF::united passes over null rectangles:
    // the corners are gathered instead.
    QPointF low;
    QPointF high;
    bool mapped = false;
    for (int i = 0; i < std::min(xs.size(), ys.size()); ++i) {
        QPointF pixel;
        if (!MapDataPointToPixels(xs.at(i), ys.at(i), pixel))
            continue;
        low = mapped ? QPointF(std::min(low.x(), pixel.x()), std::min(low.y(), pixel.y())) : pixel;
        high = mapped ? QPointF(std::max(high.x(), pixel.x()), std::max(high.y(), pixel.y())) : pixel;
        mapped = true;
    }
    if (!mapped)
        return QRectF();
    const QRectF area(low, high);
    const double marks = std::max({double(std::max(1, lineThicknessSetting)) * 2.0, dataPointSize * 2.0,
                                   showDataSymbol ? double(dataSymbolSize) : 0.0});
    const double margin = marks + 4.0;
    return area.adjusted(-margin, -margin, margin, margin);
}

void ZTwoDimensionDataRender::SetDrawingPointCount(uint32_t count)
{
    pointsPerPaint = std::max(count, minPointsPerPaint);
}

QRectF ZTwoDimensionDataRender::DataAreaRect() const
{
    return m_dataArea ? m_dataArea->rect() : rect();
}

void ZTwoDimensionDataRender::MakeImage()
{
    m_image.reset();
    const QRectF area = DataAreaRect();
    const int width = area.width() > 0.0 && area.width() < 32768.0 ? int(area.width()) : 0;
    const int height = area.height() > 0.0 && area.height() < 32768.0 ? int(area.height()) : 0;
    if (width == 0 || height == 0)
        return;
    m_image = std::make_unique<QImage>(width, height, QImage::Format_ARGB32_Premultiplied);
    m_imageState = ImageState::Undefined;
    if (m_image->isNull())
        m_image.reset();
}

const QImage* ZTwoDimensionDataRender::GetOffscreenImage() const
{
    if (m_image && m_imageState == ImageState::Undefined) {
        m_image->fill(Qt::transparent);
        m_imageState = ImageState::Transparent;
    }
    return m_image.get();
}

QImage* ZTwoDimensionDataRender::ImageToDrawInto()
{
    if (!m_image)
        return nullptr;
    if (m_imageState == ImageState::Undefined)
        m_image->fill(Qt::transparent);
    m_imageState = ImageState::Drawn;
    return m_image.get();
}

void ZTwoDimensionDataRender::SetImageEnabled(bool on)
{
    if (imageEnabled == on)
        return;
    imageEnabled = on;
    if (on)
        MakeImage();
    else
        m_image.reset();
}

void ZTwoDimensionDataRender::LayoutOverlayItems()
{
    if (!m_dataArea)
        return;
    if (singleValueRenderer)
        singleValueRenderer->UpdateGeometry();
    // The fitted curves cover what this curve covers.
    for (ZCurveFitDisplayItem* item : m_curveFits)
        item->setGeometry(geometry());
}

void ZTwoDimensionDataRender::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    // The new image stays empty until the axes' range notice restarts drawing.
    if (imageEnabled)
        MakeImage();
}

void ZTwoDimensionDataRender::timerEvent(QTimerEvent* event)
{
    if (showRenderer && isVisible() && !drawingStopped) {
        // A curve drawn directly that has caught up with its window while
        // data still come is repainted by the appended points themselves;
        // repainting it whole here would redraw the plot for nothing.
        const bool caughtUp = !imageEnabled && nextIndexToDraw != NoIndex && windowEndIndex != NoIndex &&
                              nextIndexToDraw > windowEndIndex;
        if (!(caughtUp && m_bundle && m_bundle->IsReceivingData()))
            update();
        return;
    }
    killTimer(event->timerId());
    if (event->timerId() == drawTimerId)
        drawTimerId = -1;
}

// ---- paint -----------------------------------------------------------------

void ZTwoDimensionDataRender::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (IsSingleValueLineShown()) {
        StopIncrementalDrawing();
        return;
    }
    const bool imageMode = imageEnabled && m_image;
    std::unique_ptr<QPainter> imagePainter;
    QPainter* target = painter;
    if (imageMode) {
        imagePainter = std::make_unique<QPainter>(ImageToDrawInto());
        target = imagePainter.get();
        m_geometry.BeginChunk(GeometryStyle());
    }
    target->setBrush(Qt::NoBrush);
    target->setOpacity(1.0);

    ZStopwatch stopwatch(true, QStringLiteral("AUTOMATIC_CONTROL_OF_DRAWING_POINT_COUNT"), 5.0, false,
                         m_clock);
    if (m_bundle && m_independentAxis && m_dependentAxis) {
        const bool noWindow = windowStartIndex == NoIndex || windowEndIndex == NoIndex ||
                              windowStartIndex > windowEndIndex ||
                              (nextIndexToDraw != NoIndex && nextIndexToDraw > windowEndIndex);
        if (noWindow) {
            StopIncrementalDrawing();
        } else {
            uint32_t count;
            if (nextIndexToDraw == NoIndex || nextIndexToDraw < windowStartIndex) {
                count = windowEndIndex - windowStartIndex + 1;
                nextIndexToDraw = windowStartIndex;
            } else {
                count = windowEndIndex - nextIndexToDraw + 1;
            }
            if (count == 0 || count > pointsPerPaint)
                count = pointsPerPaint;
            SetPixelColumnsFor(*target);
            ChunkSettings settings;
            settings.independent = MappingOf(m_independentAxis);
            settings.dependent = MappingOf(m_dependentAxis);
            settings.style = GeometryStyle();
            settings.independentBars = GetShowIndependentUncertainty();
            settings.dependentBars = GetShowDependentUncertainty();
            settings.joinColumns = m_geometry.IsReducingToColumns();
            // A dense straight curve without marks or bars: its plain points
            // are mapped and joined to the column runs in one pass; the rest
            // go point by point.
            const bool columnPass = settings.joinColumns && MapsToFinitePixels(settings.independent) &&
                                    MapsToFinitePixels(settings.dependent) && !settings.independentBars &&
                                    !settings.dependentBars && !settings.style.collectMarks;
            // The chunk is read in blocks into buffers kept between paints,
            // as large as the chunk needs (a short run needs no full block);
            // the column pass reads the values and flags words apart.
            const size_t needed = std::min(count, kReadBlockPoints);
            if (columnPass && m_readXs.size() < needed) {
                // Doubled, so that a growing recording resizes them rarely.
                const size_t blockSize =
                    std::min(std::max(needed, 2 * m_readXs.size()), size_t(kReadBlockPoints));
                m_readXs.resize(blockSize);
                m_readYs.resize(blockSize);
                m_readXFlags.resize(blockSize);
                m_readYFlags.resize(blockSize);
            }
            uint32_t n = 0;
            while (n < count) {
                const uint32_t block = std::min(count - n, kReadBlockPoints);
                int read = 0;
                if (columnPass) {
                    read =
                        int(std::min(block, m_bundle->ReadSplitPoints(nextIndexToDraw, block, m_readXs.data(),
                                                                      m_readXFlags.data(), m_readYs.data(),
                                                                      m_readYFlags.data())));
                    DrawBlockInColumns(m_readXs.data(), m_readXFlags.data(), m_readYs.data(),
                                       m_readYFlags.data(), read, settings);
                } else {
                    m_bundle->ReadPoints(nextIndexToDraw, block, m_readIndependent, m_readDependent);
                    read = std::min(m_readIndependent.size(), m_readDependent.size());
                    const ZDataValue* xs = m_readIndependent.constData();
                    const ZDataValue* ys = m_readDependent.constData();
                    for (int i = 0; i < read; ++i) {
                        ProcessChunkPoint(nextIndexToDraw, xs[i], ys[i], settings);
                        ++nextIndexToDraw;
                    }
                }
                n += uint32_t(read);
                if (uint32_t(read) < block)
                    break;
            }
            if (nextIndexToDraw > windowEndIndex) {
                if (!m_bundle->IsReceivingData())
                    StopIncrementalDrawing();
                m_geometry.CloseSelectedRun();
            } else if (n == 0 && !m_bundle->IsReceivingData()) {
                // The bundle holds fewer points than the window names and no
                // more are coming: the drawing is as complete as it gets.
                StopIncrementalDrawing();
                m_geometry.CloseSelectedRun();
            }
        }
        DrawGeometry(target);
    }
    if (imagePainter) {
        imagePainter->end();
        imagePainter.reset();
        painter->drawImage(QRectF(DataAreaRect().topLeft(), QSizeF(m_image->size())), *m_image);
    }

    painter->setBrush(Qt::NoBrush);
    painter->setOpacity(1.0);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setBackgroundMode(Qt::TransparentMode);
    DrawNearestPointHighlight(painter);
    DrawDataSymbols(painter);
    DrawHeadOfData(painter);

    stopwatch.Stop();
    AdaptPointsPerPaint(stopwatch.ElapsedMs());
}

uint32_t ZTwoDimensionDataRender::TunedPointCount(uint32_t current, uint32_t minimum, uint32_t intervalMs,
                                                  uint32_t drawn, double elapsedMs)
{
    if (drawn <= minimum / 2)
        return current;
    if (!(elapsedMs > 0.0) || !std::isfinite(elapsedMs))
        return current;
    const uint32_t t = ClampToIndex(double(intervalMs) * double(drawn) / elapsedMs);
    if (std::abs(double(t) - double(current)) > kTuningDeadBand * double(current))
        return t;
    return current;
}

void ZTwoDimensionDataRender::AdaptPointsPerPaint(double elapsedMs)
{
    // The reduced segments count as drawn: the rate is that of the curve.
    const uint64_t segments = uint64_t(m_geometry.curveSegments.size()) + m_geometry.reducedSegmentCount;
    const uint64_t drawn = std::max(segments, uint64_t(m_geometry.markPoints.size())) + skippedPointCount;
    const uint32_t g = drawn > NoIndex - 1 ? NoIndex - 1 : uint32_t(drawn);
    const uint32_t t = TunedPointCount(pointsPerPaint, minPointsPerPaint, drawTimerIntervalMs, g, elapsedMs);
    if (t != pointsPerPaint)
        SetDrawingPointCount(t);
}

// ---- layers ----------------------------------------------------------------

void ZTwoDimensionDataRender::DrawGeometry(QPainter* painter)
{
    m_geometry.FlushColumnRun();
    const ZCurveGeometry& g = m_geometry;
    const QColor drawing = GetDrawingColor();
    painter->setRenderHint(QPainter::Antialiasing, antialiasedDrawing);
    const bool coloured = active || colorChoiceStrategy != 1;

    if (showAreaUnderCurve && coloured) {
        if (!g.selectedRuns.isEmpty()) {
            for (const QVector<QLineF>& run : g.selectedRuns) {
                QVector<QPointF> polygon;
                for (const QLineF& segment : run)
                    polygon.append(segment.p1());
                if (!run.isEmpty())
                    polygon.append(run.last().p2());
                DrawAreaUnderCurve(painter, polygon);
            }
        } else if (!(m_bundle && (m_bundle->HasSelections(1) || m_bundle->HasSelections(0)))) {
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

    if (showDataPoints && !g.excludedPoints.isEmpty())
        DrawExcludedPoints(painter, g.excludedPoints);

    if (coloured) {
        if (!g.selectedRuns.isEmpty()) {
            double width = 3.0 * lineThicknessSetting;
            if (showDataPoints)
                width = std::max(width, 2.0 * dataPointSize);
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

    if (fillDescenderOrRectangle && !g.bars.isEmpty()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QBrush(drawing));
        painter->drawRects(g.bars);
    }

    if (showConnectingLines) {
        const Qt::PenStyle style = useSolidLine ? Qt::SolidLine : PenStyleOf(lineStyle);
        QColor color = drawing;
        if (useBlackForConnectingLine) {
            if (active || colorChoiceStrategy == 0)
                color = Qt::black;
            else if (colorChoiceStrategy == 1 && fillDescenderOrRectangle)
                color = kInactiveOutlineColor;
            color.setAlpha(drawing.alpha());
        }
        const QPen pen(QBrush(color), lineThicknessSetting, style, Qt::FlatCap, Qt::BevelJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // Segments that join are drawn as one polyline: flat ends of separate
        // segments meeting at a point leave a lighter seam there under
        // antialiasing, so a thick curve looked dotted.
        m_polylinePoints.clear();
        m_polylineStarts.clear();
        for (const QLineF& segment : g.curveSegments) {
            if (m_polylinePoints.isEmpty() || m_polylinePoints.last() != segment.p1()) {
                m_polylineStarts.append(m_polylinePoints.size());
                m_polylinePoints.append(segment.p1());
            }
            m_polylinePoints.append(segment.p2());
        }
        if (!strokeInBands || !StrokePolylinesInBands(painter, pen))
            DrawPolylinesInClip(painter, pen);
    }

    if (showDataPoints && !g.markPoints.isEmpty())
        DrawPointSet(painter, g.markPoints, drawing);

    // The bars belong to every accepted point, also when data points are
    // hidden, so they are drawn from their own lists.
    if (GetShowDependentUncertainty()) {
        painter->drawLines(g.dependentErrorStems);
        painter->drawLines(g.dependentUpperTicks);
        painter->drawLines(g.dependentLowerTicks);
    }
    if (GetShowIndependentUncertainty()) {
        painter->drawLines(g.independentErrorStems);
        painter->drawLines(g.independentPlusTicks);
        painter->drawLines(g.independentMinusTicks);
    }
}

void ZTwoDimensionDataRender::DrawPolylinesInClip(QPainter* painter, const QPen& pen)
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
    const QPointF* points = m_polylinePoints.constData();
    const auto near = [&keep](const QPointF& a, const QPointF& b) {
        return std::max(a.x(), b.x()) >= keep.left() && std::min(a.x(), b.x()) <= keep.right() &&
               std::max(a.y(), b.y()) >= keep.top() && std::min(a.y(), b.y()) <= keep.bottom();
    };
    for (int r = 0; r < m_polylineStarts.size(); ++r) {
        const int first = m_polylineStarts.at(r);
        const int end =
            r + 1 < m_polylineStarts.size() ? m_polylineStarts.at(r + 1) : m_polylinePoints.size();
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

bool ZTwoDimensionDataRender::StrokePolylinesInBands(QPainter* painter, const QPen& pen)
{
    if (m_polylinePoints.size() < kBandedStrokeMinimumPoints || !CanStrokeInBands(*painter, pen))
        return false;
    QImage* image = static_cast<QImage*>(painter->device());
    const int bytesPerPixel = image->depth() / 8;
    uchar* bits = image->bits();
    // Per polyline, the largest x up to each point and the smallest from it
    // on: both never fall along the line, so the points wholly left or right
    // of a band are a prefix and a suffix found by bisection.
    const int total = m_polylinePoints.size();
    m_polylineReachLeft.resize(total);
    m_polylineReachRight.resize(total);
    for (int r = 0; r < m_polylineStarts.size(); ++r) {
        const int first = m_polylineStarts.at(r);
        const int end = r + 1 < m_polylineStarts.size() ? m_polylineStarts.at(r + 1) : total;
        double highest = -std::numeric_limits<double>::infinity();
        for (int i = first; i < end; ++i)
            m_polylineReachLeft[i] = highest = std::max(highest, m_polylinePoints.at(i).x());
        double lowest = std::numeric_limits<double>::infinity();
        for (int i = end; i-- > first;)
            m_polylineReachRight[i] = lowest = std::min(lowest, m_polylinePoints.at(i).x());
    }
    // A stroke with flat ends and bevel joins lies within half the pen's
    // width of its line, and a pixel's coverage depends only on the outline
    // in its own row at and left of it: a line cut at a point this far
    // beside a band changes nothing closer than a pixel to the band.
    const double margin = pen.widthF() / 2.0 + 1.0;
    const double* reachLeft = m_polylineReachLeft.constData();
    const double* reachRight = m_polylineReachRight.constData();
    const int bandPixels =
        m_polylinePoints.size() < kDenseStrokeMinimumPoints ? kSparseStrokeBandPixels : kStrokeBandPixels;
    for (int left = 0; left < image->width(); left += bandPixels) {
        const int width = std::min(bandPixels, image->width() - left);
        const double from = left - margin;
        const double to = left + width + margin;
        QImage view;
        std::unique_ptr<QPainter> band;
        for (int r = 0; r < m_polylineStarts.size(); ++r) {
            const int first = m_polylineStarts.at(r);
            const int end = r + 1 < m_polylineStarts.size() ? m_polylineStarts.at(r + 1) : total;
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
            band->drawPolyline(m_polylinePoints.constData() + start, last - start + 1);
        }
    }
    return true;
}

void ZTwoDimensionDataRender::DrawAreaUnderCurve(QPainter* painter, const QVector<QPointF>& points)
{
    if (points.isEmpty() || !m_dependentAxis)
        return;
    const double y0 = ValueToPixel(m_dependentAxis, 0.0);
    QPolygonF polygon(points);
    polygon.append(QPointF(points.last().x(), y0));
    polygon.append(QPointF(points.first().x(), y0));
    QColor color = GetDrawingColor();
    color.setAlpha(32);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(color));
    painter->drawPolygon(polygon, Qt::OddEvenFill);
}

void ZTwoDimensionDataRender::DrawExcludedPoints(QPainter* painter, const QVector<QPointF>& points)
{
    if (showDataPoints)
        DrawPointSet(painter, points, kInactiveDrawingColor);
    QColor cross = Qt::black;
    if (colorChoiceStrategy == 1 && !active)
        cross = GetDrawingColor();
    if (applyMasterOpacity)
        cross.setAlpha(int(ClampMasterOpacity(masterOpacity)));
    painter->setPen(QPen(QBrush(cross), 0));
    const double s = dataPointSize;
    QVector<QLineF> lines;
    lines.reserve(points.size() * 2);
    for (const QPointF& p : points) {
        lines.append(QLineF(p.x() - s, p.y() - s, p.x() + s, p.y() + s));
        lines.append(QLineF(p.x() + s, p.y() - s, p.x() - s, p.y() + s));
    }
    painter->drawLines(lines);
}

void ZTwoDimensionDataRender::DrawSelectedPoints(QPainter* painter, const QVector<QPointF>& points)
{
    double width = 4.0 * lineThicknessSetting;
    if (showDataPoints)
        width = std::max(width, 2.0 * dataPointSize);
    painter->setPen(QPen(QBrush(Qt::yellow), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    QVector<QLineF> lines;
    lines.reserve(points.size());
    for (const QPointF& p : points)
        lines.append(QLineF(p.x() - width / 2.0, p.y(), p.x() + width / 2.0, p.y()));
    painter->drawLines(lines);
}

void ZTwoDimensionDataRender::DrawPointSet(QPainter* painter, const QVector<QPointF>& points,
                                           const QColor& color)
{
    painter->setPen(QPen(QBrush(color), 0));
    switch (dataPointAppearance) {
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

void ZTwoDimensionDataRender::DrawDataPoints(QPainter* painter, const QVector<QPointF>& points)
{
    const double n = dataPointSize;
    for (const QPointF& p : points)
        painter->drawEllipse(QRectF(p.x() - n / 2.0, p.y() - n / 2.0, n, n).toRect());
}

void ZTwoDimensionDataRender::DrawDataPointCrosses(QPainter* painter, const QVector<QPointF>& points)
{
    const double s = dataPointSize;
    QVector<QLineF> lines;
    lines.reserve(points.size() * 2);
    for (const QPointF& p : points) {
        lines.append(QLineF(p.x() - s, p.y(), p.x() + s, p.y()));
        lines.append(QLineF(p.x(), p.y() - s, p.x(), p.y() + s));
    }
    painter->drawLines(lines);
}

void ZTwoDimensionDataRender::DrawDataPointMark(QPainter* painter, const QPointF& point, int size, bool cross)
{
    if (cross) {
        painter->drawLine(QLineF(point.x() - size, point.y(), point.x() + size, point.y()));
        painter->drawLine(QLineF(point.x(), point.y() - size, point.x(), point.y() + size));
        return;
    }
    const int half = size / 2;
    painter->drawEllipse(QRectF(point.x() - half, point.y() - half, size, size).toRect());
}

void ZTwoDimensionDataRender::DrawSymbolAt(QPainter* painter, QSvgRenderer* renderer, const QPointF& point,
                                           double width, double height)
{
    if (renderer)
        renderer->render(painter, QRectF(point.x() - width / 2.0, point.y() - height / 2.0, width, height));
}

void ZTwoDimensionDataRender::DrawDataSymbols(QPainter* painter)
{
    if (!showDataSymbol || !m_bundle || windowStartIndex == NoIndex || windowEndIndex == NoIndex ||
        nextIndexToDraw == NoIndex || nextIndexToDraw < windowStartIndex)
        return;
    ZDataSymbol symbol = dataSymbol.GetSymbol();
    symbol.SetColor(GetDrawingColor().rgba());
    ZDataSymbolRenderer coloured(symbol);
    QSvgRenderer* renderer = coloured.GetRenderer();
    const uint32_t step = uint32_t(std::max(1.0, (double(nextIndexToDraw) - windowStartIndex + 1.0) / 5.0));
    for (uint64_t i = uint64_t(windowStartIndex) + step; i <= nextIndexToDraw; i += step) {
        ZDataValue x;
        ZDataValue y;
        if (!m_bundle->ReadPoint(uint32_t(i), x, y))
            continue;
        if (x.HasAttributes(ZDataValue::ExcludedBit) || y.HasAttributes(ZDataValue::ExcludedBit))
            continue;
        QPointF pixel;
        if (!MapDataPointToPixels(x, y, pixel))
            continue;
        DrawSymbolAt(painter, renderer, pixel, dataSymbolSize, dataSymbolSize);
    }
}

void ZTwoDimensionDataRender::DrawHeadOfData(QPainter* painter)
{
    if (!showHeadOfDataWhenRecording || !m_bundle ||
        !(m_bundle->IsReceivingData() || m_bundle->IsSourceActive()))
        return;
    const uint32_t n = m_bundle->GetPointCount();
    if (n == 0)
        return;
    QColor color("darkorange");
    double alpha = 255.0;
    const uint32_t last = n - 1;
    const uint32_t lowest = n > uint32_t(kHeadOfDataPoints) ? n - kHeadOfDataPoints : 0;
    for (uint32_t index = last + 1; index-- > lowest;) {
        ZDataValue x;
        ZDataValue y;
        QPointF pixel;
        if (!m_bundle->ReadPoint(index, x, y) || !MapDataPointToPixels(x, y, pixel))
            continue;
        painter->setPen(QPen(QBrush(color), 0));
        painter->setBrush(QBrush(color));
        DrawDataPointMark(painter, pixel, dataPointSize, false);
        alpha = std::max(0.0, alpha - kHeadOfDataFade);
        color.setAlpha(int(alpha));
    }
}
