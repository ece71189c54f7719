// The incremental drawing of ZTwoDimensionDataRender: the drawing window and
// its cursor, the timer, the off-screen image, the chunk-size control, the
// mapping of points to pixels and the painting of the overlays.

#include "Render/TwoDimension/ZTwoDimensionDataRenderDrawing.h"

#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderLayers.h"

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
#include "Render/TwoDimension/ZTwoDimensionDataRenderLayers.h"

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

// The colour of an inactive curve.
const QColor kInactiveDrawingColor(235, 235, 235, 255);
// The chunk size moves only when the measured rate differs by more than this.
constexpr double kTuningDeadBand = 0.15;
// Points read from the bundle at a time while a chunk is drawn.
constexpr uint32_t kReadBlockPoints = 4096;

// A double cut into an unsigned index, clamped in double first so that no
// conversion is undefined.
uint32_t ClampToIndex(double value)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, ends up at
    // 0 together with the negative values.
    if (!(value > 0.0))
        return 0;
    // The highest result stays one below NoIndex, so a clamped index cannot be mistaken for the
    // "no index" marker.
    constexpr double highest = double(ZTwoDimensionDataRender::NoIndex - 1);
    // The fraction is cut, not rounded: 12.9 gives 12.
    return value >= highest ? ZTwoDimensionDataRender::NoIndex - 1 : uint32_t(value);
}

} // namespace

// ---- mapping ---------------------------------------------------------------

double ZTwoDimensionDataRenderDrawing::ValueToPixel(const ZLinearAxis* axis, double value) const
{
    if (std::isinf(value)) {
        const double maximum = axis->GetMaximum();
        value = value > 0 ? maximum + std::abs(maximum) : axis->GetMinimum() - std::abs(maximum);
    }
    return axis->ValueToPosition(value);
}

// The one-point mapping that AppendedRect uses; the point loop takes the quicker MapValue instead.
// The out parameter is written only when the result is true.
bool ZTwoDimensionDataRenderDrawing::MapDataPointToPixels(const ZDataValue& x, const ZDataValue& y,
                                                          QPointF& pixel) const
{
    // ValueToPixel uses its axis without a check, so both axes must be known to exist first.
    if (!m_render.m_independentAxis || !m_render.m_dependentAxis)
        return false;
    if (!x.IsRealNumber() || !y.IsRealNumber())
        return false;
    const double px = ValueToPixel(m_render.m_independentAxis, x.GetRawValue());
    const double py = ValueToPixel(m_render.m_dependentAxis, y.GetRawValue());
    // A position that is not finite would spoil the minimum and maximum the caller gathers over
    // several points.
    if (!std::isfinite(px) || !std::isfinite(py))
        return false;
    pixel = QPointF(px, py);
    return true;
}

QColor ZTwoDimensionDataRenderDrawing::GetDrawingColor() const
{
    const int masterAlpha = int(m_render.ClampMasterOpacity(m_render.masterOpacity));
    // An invalid base colour falls back to black, so the curve still gets drawn in a defined
    // colour.
    QColor color = m_render.baseColor.isValid() ? m_render.baseColor : QColor(Qt::black);
    if (m_render.active) {
        // Without the master opacity an active curve keeps the alpha of its own base colour.
        if (m_render.applyMasterOpacity)
            color.setAlpha(masterAlpha);
        return color;
    }
    if (m_render.colorChoiceStrategy == 1) {
        color = kInactiveDrawingColor;
        if (m_render.applyMasterOpacity)
            color.setAlpha(masterAlpha);
    } else if (m_render.colorChoiceStrategy == 2) {
        // This choice keeps the hue and fades it: a master opacity of 200 gives an alpha of 100,
        // with 1 as the least, so the curve does not vanish altogether. Without the master opacity
        // the alpha is a fixed 80.
        color.setAlpha(m_render.applyMasterOpacity ? int(std::max(1.0, m_render.masterOpacity * 0.5)) : 80);
    }
    // Any other strategy reaches this with the base colour and its own alpha, even when the master
    // opacity applies to active curves.
    return color;
}

ZCurveGeometry::Style ZTwoDimensionDataRenderDrawing::GeometryStyle() const
{
    ZCurveGeometry::Style style;
    style.showConnectingLines = m_render.showConnectingLines;
    style.connectingLineStyle = m_render.connectingLineStyle;
    // The area under the curve needs the marks gathered too, not just visible data points. Either
    // of them also rules out the one-pass column drawing in paint.
    style.collectMarks = m_render.showDataPoints || m_render.showAreaUnderCurve;
    style.fillDescenderOrRectangle = m_render.fillDescenderOrRectangle;
    return style;
}

void ZTwoDimensionDataRenderDrawing::AddUncertaintyBars(uint32_t index, const QPointF& pixel,
                                                        bool independent, bool dependent)
{
    if (!m_render.m_bundle)
        return;
    // The uncertainties come in axis units; the length of one unit in pixels scales them. The
    // index is the point's place in the bundle, not its place in the chunk or read block.
    if (m_render.m_independentAxis && independent) {
        const ZCurveGeometry::Arms arms = ZCurveGeometry::MakeArms(
            m_render.m_bundle->GetUncertainty(0, index, 1), m_render.m_bundle->GetUncertainty(0, index, 0),
            m_render.m_independentAxis->UnitsToPixels(1.0));
        m_render.m_geometry.AddIndependentBar(pixel, arms);
    }
    if (m_render.m_independentAxis && m_render.m_dependentAxis && dependent) {
        const ZCurveGeometry::Arms arms = ZCurveGeometry::MakeArms(
            m_render.m_bundle->GetUncertainty(1, index, 1), m_render.m_bundle->GetUncertainty(1, index, 0),
            m_render.m_dependentAxis->UnitsToPixels(1.0));
        m_render.m_geometry.AddDependentBar(pixel, arms);
    }
}

ZTwoDimensionDataRender::AxisMapping ZTwoDimensionDataRenderDrawing::MappingOf(const ZLinearAxis* axis) const
{
    ZTwoDimensionDataRender::AxisMapping mapping;
    // The axis is kept in the mapping because MapValue falls back to it for values the straight
    // formula does not cover.
    mapping.axis = axis;
    if (!axis)
        return mapping;
    mapping.horizontal = axis->IsHorizontal();
    mapping.minimum = axis->GetMinimum();
    mapping.pixelsPerUnit = axis->UnitsToPixels(1.0);
    // The pixel position of the minimum anchors the straight formula in MapValue.
    mapping.origin = axis->ValueToPosition(mapping.minimum);
    // The ends the axis clamps its positions to.
    const double a = axis->ValueToPosition(1e300);
    const double b = axis->ValueToPosition(-1e300);
    // Which end has the smaller pixel depends on the axis's direction, so the two are sorted here;
    // std::clamp in MapValue needs them in this order.
    mapping.lowest = std::min(a, b);
    mapping.highest = std::max(a, b);
    // The mapping is returned before it is marked straight, so its values keep going through the
    // axis. The negated comparison also catches ends that are NaN.
    if (!std::isfinite(mapping.minimum) || !std::isfinite(mapping.pixelsPerUnit) ||
        !std::isfinite(mapping.origin) || !(mapping.lowest <= mapping.highest))
        return mapping;
    // Set before the probes on purpose: MapValue asks the axis itself unless the mapping is
    // straight, and the test below would then compare the axis with itself and pass for any scale.
    mapping.straight = true;
    const double maximum = axis->GetMaximum();
    // The probes cover both ends, the middle, zero and values near and far outside the range, so
    // they test the clamping at the ends as well as the slope.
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
        // The match must be exact. An axis that bends, such as a logarithmic one, or that rounds
        // differently keeps the slower way through ValueToPosition, and so both ways give the same
        // pixels at the probed values.
        if (!(own == axisPosition || (std::isnan(own) && std::isnan(axisPosition)))) {
            mapping.straight = false;
            break;
        }
    }
    return mapping;
}

// Inlined into the point loop, where it runs twice per point.
Q_ALWAYS_INLINE double
ZTwoDimensionDataRenderDrawing::MapValue(const ZTwoDimensionDataRender::AxisMapping& mapping,
                                         double value) const
{
    // Infinities and NaN take the long way, where ValueToPixel replaces an infinity before the
    // axis sees it.
    if (!mapping.straight || !std::isfinite(value))
        return ValueToPixel(mapping.axis, value);
    // With a minimum of 10 and 4 pixels per unit, the value 15 has an offset of 20. A horizontal
    // axis with its origin at 50 places it at 70; a vertical one with its origin at 400 places it
    // at 380, because pixel rows count downwards.
    const double offset = (value - mapping.minimum) * mapping.pixelsPerUnit;
    const double position = mapping.horizontal ? mapping.origin + offset : mapping.origin - offset;
    return std::clamp(position, mapping.lowest, mapping.highest);
}

namespace {

// A real value without attributes needs no further look.
bool IsPlainReal(const ZDataValue& value)
{
    // The flags must equal Real exactly; a selected or excluded value carries a further bit and
    // fails here, although IsRealNumber may still accept it.
    return value.GetFlags() == ZDataValue::Real && !std::isnan(value.GetRawValue());
}

} // namespace

// Takes one point through the tests in a fixed order: real, mappable, far enough from the last
// one, excluded, then curve. It does not move the cursor; the caller advances nextIndexToDraw
// whatever becomes of the point.
void ZTwoDimensionDataRenderDrawing::ProcessChunkPoint(uint32_t index, const ZDataValue& x,
                                                       const ZDataValue& y,
                                                       const ZTwoDimensionDataRender::ChunkSettings& settings)
{
    // The cheap flag test comes first, so plain points do not need the fuller IsRealNumber.
    if (!(IsPlainReal(x) || x.IsRealNumber()) || !(IsPlainReal(y) || y.IsRealNumber())) {
        ++m_render.unmappablePointCount;
        return;
    }
    const QPointF pixel(MapValue(settings.independent, x.GetRawValue()),
                        MapValue(settings.dependent, y.GetRawValue()));
    // The straight formula clamps finite values to finite ends, but a value that went through the
    // axis can still come back without a finite position.
    if (!std::isfinite(pixel.x()) || !std::isfinite(pixel.y())) {
        ++m_render.unmappablePointCount;
        return;
    }
    // The Manhattan length without branches on the signs (noisy data would
    // mispredict them at every point).
    const QPointF& last = m_render.m_geometry.lastAcceptedPixel;
    // With a spacing of 1 and the last point at (10, 20), a point at (10.4, 20.5) is 0.9 away and
    // is left out. A spacing of 0 still drops points on the very same spot. The test comes before
    // the attributes are looked at, so it thins out selected and excluded points as well.
    if (m_render.m_geometry.hasLastPixel &&
        std::abs(pixel.x() - last.x()) + std::abs(pixel.y() - last.y()) <= m_render.minPointSpacingPixels) {
        // Counted because AdaptPointsPerPaint includes the skipped points in the work done.
        ++m_render.skippedPointCount;
        return;
    }
    // An excluded point leaves here, so it neither joins the curve through AddCurvePoint nor gets
    // uncertainty bars.
    if (x.HasAttributes(ZDataValue::ExcludedBit) || y.HasAttributes(ZDataValue::ExcludedBit)) {
        m_render.m_geometry.AddExcludedPoint(pixel);
        return;
    }
    const bool selected =
        x.HasAttributes(ZDataValue::SelectedBit) || y.HasAttributes(ZDataValue::SelectedBit);
    // A selected point must not disappear into a column run, so it goes straight to AddCurvePoint
    // with its selection. Other points go there only when the open column run does not take them.
    if (selected || !settings.joinColumns ||
        !m_render.m_geometry.JoinColumnRun(pixel, settings.style.collectMarks))
        m_render.m_geometry.AddCurvePoint(pixel, selected, settings.style);
    if (settings.independentBars || settings.dependentBars)
        AddUncertaintyBars(index, pixel, settings.independentBars, settings.dependentBars);
}

namespace {

bool IsFinite(double value)
{
    // False for infinities and, since a comparison with NaN fails, for NaN as well.
    return std::abs(value) <= std::numeric_limits<double>::max();
}

} // namespace

bool ZTwoDimensionDataRenderDrawing::MapsToFinitePixels(const ZTwoDimensionDataRender::AxisMapping& mapping)
{
    // The conditions DrawBlockInColumns relies on to skip a check of each pixel. The scale must
    // not be 0: a difference that overflows to infinity, multiplied by 0, would be NaN, and
    // clamping does not remove a NaN.
    return mapping.straight && IsFinite(mapping.origin) && IsFinite(mapping.minimum) &&
           IsFinite(mapping.pixelsPerUnit) && mapping.pixelsPerUnit != 0.0 && IsFinite(mapping.lowest) &&
           IsFinite(mapping.highest);
}

// Maps a whole block at once, then alternates between long runs joined to the open column and
// single points handled by ProcessChunkPoint. The position i in the block and the owner's
// nextIndexToDraw move in step, so the cursor names the first undrawn point when the block is
// done.
void ZTwoDimensionDataRenderDrawing::DrawBlockInColumns(
    const double* xs, const uint32_t* xFlags, const double* ys, const uint32_t* yFlags, int count,
    const ZTwoDimensionDataRender::ChunkSettings& settings)
{
    // MapValue's arithmetic for a finite value on a straight axis, with the
    // direction in the sign of the scale (origin + (-offset) is origin -
    // offset, and a product's sign comes out exactly). The axes' numbers are
    // all finite and their scales not 0: a finite value maps to a finite
    // pixel (an overflow clamps to an end).
    auto straight = [](const ZTwoDimensionDataRender::AxisMapping& m) {
        ZPixelBlock::Axis axis;
        axis.origin = m.origin;
        axis.minimum = m.minimum;
        axis.scale = m.horizontal ? m.pixelsPerUnit : -m.pixelsPerUnit;
        axis.lowest = m.lowest;
        axis.highest = m.highest;
        return axis;
    };
    // Made on first use and kept in the owner, so later blocks and paints reuse it.
    if (!m_render.m_pixelBlock)
        m_render.m_pixelBlock = std::make_unique<ZPixelBlock>();
    m_render.m_pixelBlock->Map(xs, xFlags, ys, yFlags, count, straight(settings.independent),
                               straight(settings.dependent), m_render.minPointSpacingPixels);
    int i = 0;
    while (i < count) {
        const int taken =
            m_render.m_geometry.JoinColumnRunSpaced(*m_render.m_pixelBlock, i, m_render.skippedPointCount);
        // Both counters advance before the single point below is handled, since that point is
        // passed on under the cursor's index.
        i += taken;
        m_render.nextIndexToDraw += uint32_t(taken);
        if (i < count) {
            // A point that starts a new column or is not plain, or no
            // column run open: the long way.
            ProcessChunkPoint(m_render.nextIndexToDraw, ZDataValue::FromRaw(xFlags[i], xs[i]),
                              ZDataValue::FromRaw(yFlags[i], ys[i]), settings);
            // The point counts as used even if ProcessChunkPoint dropped it. So each round moves
            // on by at least one point, or ends the block, even when the join took none.
            ++i;
            ++m_render.nextIndexToDraw;
        }
    }
}

// Decides whether dense lines may be reduced to pixel columns on this painter. It depends on the
// painter's device, transform and clip, so paint calls it anew for each chunk before asking
// IsReducingToColumns.
void ZTwoDimensionDataRenderDrawing::SetPixelColumnsFor(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    // Under a rotation or shear the points of one device column no longer share an x in the item,
    // so only shifts and scales allow the reduction.
    const QTransform transform = painter.combinedTransform();
    const bool reducible = m_render.connectingLineStyle == 0 || m_render.connectingLineStyle == 3;
    if (!m_render.reduceToPixelColumns || !m_render.showConnectingLines || !reducible || !device ||
        transform.type() > QTransform::TxScale) {
        // Columns set for an earlier painter or setting must not stay in force.
        m_render.m_geometry.ClearPixelColumns();
        return;
    }
    // Columns of the device's own pixels (a high-density device has more
    // than its logical width).
    const double ratio = device->devicePixelRatioF() > 0.0 ? device->devicePixelRatioF() : 1.0;
    double left = 0.0;
    double right = device->width() * ratio;
    if (painter.hasClipping()) {
        // The clip is in the painter's logical coordinates; the transform and the pixel ratio
        // bring it to the same device pixels as left and right. It can narrow the device's width
        // but not extend it.
        const QRectF clip = transform.mapRect(painter.clipBoundingRect());
        left = std::max(left, clip.left() * ratio);
        right = std::min(right, clip.right() * ratio);
    }
    // A thick pen reaches into the view from points just outside it.
    const double reach =
        (std::max(1, m_render.lineThicknessSetting) * std::abs(transform.m11()) + 2.0) * ratio;
    // A solid antialiased one-pixel straight line on a raster device: a
    // dense column's line covers its column's rows from its lowest to its
    // highest point, and filling those rows as a span covers them as the
    // stroke does, at a fraction of the stroke's work.
    const Qt::PenStyle style =
        m_render.useSolidLine ? Qt::SolidLine : m_render.PenStyleOf(m_render.lineStyle);
    const bool spans = m_render.connectingLineStyle == 0 && m_render.lineThicknessSetting <= 1 &&
                       style == Qt::SolidLine && m_render.antialiasedDrawing && painter.paintEngine() &&
                       painter.paintEngine()->type() == QPaintEngine::Raster;
    // The scale and shift passed on turn an item x into a device column: x times the first plus
    // the second. The limits are widened by the reach; a thickness of 3 at scale 1 and ratio 2
    // adds (3 + 2) * 2 = 10 pixels on each side.
    m_render.m_geometry.SetPixelColumns(transform.m11() * ratio, transform.dx() * ratio, left - reach,
                                        right + reach, spans);
}

// ---- the drawing window ----------------------------------------------------

bool ZTwoDimensionDataRenderDrawing::IsSingleValueLineShown() const
{
    return m_render.singleValueRenderer && m_render.singleValueRenderer->isVisible();
}

void ZTwoDimensionDataRenderDrawing::StartIncrementalDrawing()
{
    // The single-value line is shown in place of the curve, so no timer may run beside it.
    if (IsSingleValueLineShown()) {
        StopIncrementalDrawing();
        return;
    }
    if (!m_render.showRenderer)
        return;
    // Cleared before the timer starts, because timerEvent ends a timer whose tick finds the
    // drawing stopped.
    m_render.drawingStopped = false;
    // An id of -1 means that no timer runs; a running one is kept, so repeated starts do not pile
    // up timers.
    if (m_render.drawTimerId == -1)
        m_render.drawTimerId = m_render.startTimer(int(m_render.drawTimerIntervalMs), Qt::CoarseTimer);
    // Every start draws from the beginning: Redraw clears the geometry and sets the window and
    // cursor anew.
    m_render.Redraw();
}

void ZTwoDimensionDataRenderDrawing::StopIncrementalDrawing()
{
    // Stops the ticks but leaves geometry, image and cursor alone, so what is drawn so far stays
    // visible and is shown by later paints. Calling it again with no timer running changes
    // nothing.
    m_render.drawingStopped = true;
    if (m_render.drawTimerId != -1)
        m_render.killTimer(m_render.drawTimerId);
    m_render.drawTimerId = -1;
}

void ZTwoDimensionDataRenderDrawing::Redraw()
{
    // The gathered geometry is in pixels of the old axis ranges, so it is dropped together with
    // its counts.
    m_render.m_geometry.Reset();
    m_render.skippedPointCount = 0;
    m_render.unmappablePointCount = 0;
    // Only the y counts here: the pixel row of the value 0 on the dependent axis.
    if (m_render.m_dependentAxis)
        m_render.m_geometry.baselinePoint = QPointF(0.0, ValueToPixel(m_render.m_dependentAxis, 0.0));

    m_render.barWidthUnits = 0.05;
    ZDataValue x0;
    ZDataValue y0;
    ZDataValue x1;
    ZDataValue y1;
    const bool first = m_render.m_bundle && m_render.m_bundle->ReadPoint(0, x0, y0);
    const bool second = m_render.m_bundle && m_render.m_bundle->ReadPoint(1, x1, y1);
    if (first && second && x0.IsRealNumber() && x1.IsRealNumber()) {
        // The result is used as half a bar: points at 1.0 and 3.3 give 1.0 unit, so a bar of twice
        // that fills about 87 percent of the spacing and leaves a gap to its neighbour.
        m_render.barWidthUnits = (x1.GetRawValue() - x0.GetRawValue()) / 2.3;
    } else if (m_render.m_independentAxis) {
        const double minorCount = m_render.m_independentAxis->GetScaleValues().GetMinorDivisionCount();
        const double major = m_render.m_independentAxis->GetScaleValues().GetMajorDivisionSize();
        // Without two real values to measure, one minor division sets the width: a major division
        // of 10 with 5 minor ones gives 2. Without minor divisions the whole major one is taken.
        m_render.barWidthUnits = minorCount > 0.0 ? major / minorCount : major;
    }
    const double half =
        m_render.m_independentAxis ? m_render.m_independentAxis->UnitsToPixels(m_render.barWidthUnits) : 0.0;
    m_render.m_geometry.halfBarWidthPixels = std::isfinite(half) ? half : 0.0;

    if (!m_render.m_bundle) {
        // Nothing to draw once the bundle is gone.
        m_render.windowStartIndex = m_render.NoIndex;
        m_render.windowEndIndex = m_render.NoIndex;
        m_render.nextIndexToDraw = m_render.NoIndex;
    } else if (m_render.m_bundle->AreAllInputsValid()) {
        // NoIndex for the cursor means that drawing has not begun; paint then starts it at the
        // window's start.
        m_render.nextIndexToDraw = m_render.NoIndex;
        m_render.windowStartIndex = 0;
        m_render.windowEndIndex = 0;
        const uint32_t n = m_render.m_bundle->GetPointCount();
        if (n == 0) {
            // OnDataAppended recognises this marker and calls Redraw when the first points arrive,
            // instead of just extending the window.
            m_render.windowStartIndex = m_render.NoIndex;
            m_render.windowEndIndex = m_render.NoIndex;
        } else {
            m_render.windowEndIndex = n - 1;
            // With evenly spaced values the visible part can be computed instead of searched for,
            // so points far outside the axis range are not read at all.
            if (m_render.m_bundle->HasConstantIndependentStep() && m_render.m_independentAxis) {
                const double start = first && x0.IsRealNumber() ? x0.GetRawValue() : std::nan("");
                const double step = m_render.m_bundle->GetIndependentStep();
                const double xmin = m_render.m_independentAxis->GetMinimum();
                const double xmax = m_render.m_independentAxis->GetMaximum();
                // Only a finite positive step and a real first value cut the
                // window; anything else draws the whole run.
                if (std::isfinite(step) && step > 0.0 && std::isfinite(start)) {
                    // Cutting the fraction starts at or left of the axis's edge: with a start of
                    // 0, a step of 0.5 and a minimum of 10.2, 20.4 becomes index 20, the point at
                    // 10.0, and the line enters from outside the view.
                    m_render.windowStartIndex = xmin > start ? ClampToIndex((xmin - start) / step) : 0;
                    // The extra 1 carries the line past the right edge: with the same run and a
                    // maximum of 20, the end is index 41, the point at 20.5.
                    const uint32_t e = ClampToIndex(std::ceil((xmax - start) / step) + 1.0);
                    // The end only moves inwards, so it does not pass the last point. If the start
                    // lies beyond that end, the window is empty and paint draws no chunk.
                    if (e < m_render.windowEndIndex)
                        m_render.windowEndIndex = e;
                    m_render.nextIndexToDraw = m_render.windowStartIndex;
                }
            }
        }
        const bool hasWindow = m_render.windowStartIndex != m_render.NoIndex &&
                               m_render.windowEndIndex != m_render.NoIndex &&
                               m_render.windowStartIndex <= m_render.windowEndIndex;
        // hasWindow is tested first because the unsigned difference would wrap if the end were
        // below the start. A run longer than one chunk is built up in the image; a shorter one is
        // drawn directly from its geometry.
        if (hasWindow && m_render.windowEndIndex - m_render.windowStartIndex > m_render.pointsPerPaint) {
            SetImageEnabled(true);
        } else if (m_render.imageEnabled) {
            m_render.imageEnabled = false;
            m_render.m_image.reset();
        }
    } else {
        // An input without valid data: an empty window.
        m_render.windowStartIndex = 7;
        // An end below the start is what paint takes for a window without points.
        m_render.windowEndIndex = 6;
    }
    // Marks the old picture for clearing, which ImageToDrawInto or GetOffscreenImage does on next
    // use. An image that is still transparent needs no second fill.
    if (m_render.m_imageState == ZTwoDimensionDataRender::ImageState::Drawn)
        m_render.m_imageState = ZTwoDimensionDataRender::ImageState::Undefined;
    m_render.update();
}

void ZTwoDimensionDataRenderDrawing::OnDataAppended(uint32_t lastIndex)
{
    QRectF changed;
    if (m_render.m_bundle && m_render.m_bundle->AreAllInputsValid()) {
        // No points were known before, so there is no window to extend and it has to be worked out
        // from the start.
        if (m_render.windowStartIndex == m_render.NoIndex) {
            m_render.Redraw();
        } else {
            // Must be worked out before the window's end moves, since it needs the previous end to
            // know where the new points begin.
            changed = AppendedRect(m_render.windowEndIndex, lastIndex);
            // A cursor that had passed the old end is inside the window again, so the next paint
            // reads on from there without redrawing the older points.
            m_render.windowEndIndex = lastIndex;
            if (!m_render.imageEnabled && m_render.windowStartIndex <= m_render.windowEndIndex &&
                m_render.windowEndIndex - m_render.windowStartIndex > m_render.pointsPerPaint) {
                // The run outgrew direct drawing: carry what is drawn so far
                // into a new image and go on chunk by chunk from there.
                SetImageEnabled(true);
                // Null when no image could be made, for instance for an area without size; paint
                // then goes on drawing directly.
                if (QImage* image = ImageToDrawInto()) {
                    QPainter painter(image);
                    painter.setBrush(Qt::NoBrush);
                    m_render.DrawGeometry(&painter);
                }
                // The curve now comes from the image, so the whole item is repainted rather than
                // just the new corner.
                changed = QRectF();
            }
        }
    }
    // A recording adds a few points a poll: repainting only where they go
    // spares the axes, the grid and the other curves most of a repaint.
    if (changed.isNull())
        m_render.update();
    else
        m_render.update(changed);
}

// The area that new points touch, in item pixels. A null rectangle tells OnDataAppended to repaint
// everything.
QRectF ZTwoDimensionDataRenderDrawing::AppendedRect(uint32_t previousEnd, uint32_t lastIndex) const
{
    // In these cases a new point can change pixels far from itself, such as a fill or a bar, or
    // there is no usable previous end to start from.
    if (m_render.imageEnabled || m_render.showAreaUnderCurve || m_render.fillDescenderOrRectangle ||
        m_render.GetShowIndependentUncertainty() || m_render.GetShowDependentUncertainty() ||
        IsSingleValueLineShown() || !m_render.m_bundle || previousEnd == m_render.NoIndex ||
        lastIndex == m_render.NoIndex || lastIndex < previousEnd)
        return QRectF();
    // The marks on the newest points move along with the data, so the area reaches back over that
    // many points. The test avoids an unsigned wrap in a short run.
    const uint32_t head = lastIndex > uint32_t(ZTwoDimensionDataRenderLayers::HeadOfDataPoints)
                              ? lastIndex - ZTwoDimensionDataRenderLayers::HeadOfDataPoints
                              : 0;
    // The earlier of the two starts is taken, then one point more, because the line into the first
    // point begins at the one before it. If the head held 5 points, a previous end of 100 and a
    // last index of 102 would give 97, then 96.
    uint32_t first = std::min(previousEnd, head);
    if (first > 0)
        --first;
    QVector<ZDataValue> xs;
    QVector<ZDataValue> ys;
    m_render.m_bundle->ReadPoints(first, lastIndex - first + 1, xs, ys);
    // Points have no size, and QRectF::united passes over null rectangles:
    // the corners are gathered instead.
    QPointF low;
    QPointF high;
    bool mapped = false;
    for (int i = 0; i < std::min(xs.size(), ys.size()); ++i) {
        QPointF pixel;
        if (!MapDataPointToPixels(xs.at(i), ys.at(i), pixel))
            continue;
        // The first point that maps sets both corners; starting from (0, 0) would stretch the area
        // to the item's origin.
        low = mapped ? QPointF(std::min(low.x(), pixel.x()), std::min(low.y(), pixel.y())) : pixel;
        high = mapped ? QPointF(std::max(high.x(), pixel.x()), std::max(high.y(), pixel.y())) : pixel;
        mapped = true;
    }
    // None of the points has a place on the axes, so there is no area to name.
    if (!mapped)
        return QRectF();
    const QRectF area(low, high);
    // The widest thing drawn around a point decides the margin: a thickness of 1, a point size of
    // 3 and no symbol give 6, plus 4 to spare, so 10 pixels on each side.
    const double marks =
        std::max({double(std::max(1, m_render.lineThicknessSetting)) * 2.0, m_render.dataPointSize * 2.0,
                  m_render.showDataSymbol ? double(m_render.dataSymbolSize) : 0.0});
    const double margin = marks + 4.0;
    return area.adjusted(-margin, -margin, margin, margin);
}

void ZTwoDimensionDataRenderDrawing::SetDrawingPointCount(uint32_t count)
{
    // The lower limit keeps a slow paint from shrinking the chunks until the drawing hardly moves
    // on.
    m_render.pointsPerPaint = std::max(count, m_render.minPointsPerPaint);
}

QRectF ZTwoDimensionDataRenderDrawing::DataAreaRect() const
{
    return m_render.m_dataArea ? m_render.m_dataArea->rect() : m_render.rect();
}

void ZTwoDimensionDataRenderDrawing::MakeImage()
{
    // Dropped first, so that a size that cannot be used leaves no image; paint then draws directly
    // even though imageEnabled is set.
    m_render.m_image.reset();
    const QRectF area = DataAreaRect();
    // The test is false for NaN, for empty areas and from 32768 upwards; the resulting 0 makes the
    // function return without an image.
    const int width = area.width() > 0.0 && area.width() < 32768.0 ? int(area.width()) : 0;
    const int height = area.height() > 0.0 && area.height() < 32768.0 ? int(area.height()) : 0;
    if (width == 0 || height == 0)
        return;
    m_render.m_image = std::make_unique<QImage>(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels. This state makes the first user fill it with
    // transparency.
    m_render.m_imageState = ZTwoDimensionDataRender::ImageState::Undefined;
    // QImage reports a failed allocation by being null; no image at all is easier for the callers
    // to test.
    if (m_render.m_image->isNull())
        m_render.m_image.reset();
}

const QImage* ZTwoDimensionDataRenderDrawing::GetOffscreenImage() const
{
    // A reader must not see uninitialised or outdated pixels, so the pending clearing is done here
    // although the method is const. The result is null when there is no image.
    if (m_render.m_image && m_render.m_imageState == ZTwoDimensionDataRender::ImageState::Undefined) {
        m_render.m_image->fill(Qt::transparent);
        m_render.m_imageState = ZTwoDimensionDataRender::ImageState::Transparent;
    }
    return m_render.m_image.get();
}

QImage* ZTwoDimensionDataRenderDrawing::ImageToDrawInto()
{
    if (!m_render.m_image)
        return nullptr;
    // Only an undefined image is cleared. One already drawn keeps its content, which is how the
    // chunks of several paints add up to the whole curve.
    if (m_render.m_imageState == ZTwoDimensionDataRender::ImageState::Undefined)
        m_render.m_image->fill(Qt::transparent);
    // Set as soon as the image is handed out, so that a later Redraw knows it has to be cleared.
    m_render.m_imageState = ZTwoDimensionDataRender::ImageState::Drawn;
    return m_render.m_image.get();
}

void ZTwoDimensionDataRenderDrawing::SetImageEnabled(bool on)
{
    // Enabling it twice keeps the present image and its content; a new size is handled by
    // resizeEvent.
    if (m_render.imageEnabled == on)
        return;
    m_render.imageEnabled = on;
    if (on)
        MakeImage();
    else
        m_render.m_image.reset();
}

void ZTwoDimensionDataRenderDrawing::LayoutOverlayItems()
{
    if (!m_render.m_dataArea)
        return;
    if (m_render.singleValueRenderer)
        m_render.singleValueRenderer->UpdateGeometry();
    // The fitted curves cover what this curve covers.
    for (ZCurveFitDisplayItem* item : m_render.m_curveFits.Items())
        item->setGeometry(m_render.geometry());
}

void ZTwoDimensionDataRenderDrawing::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    m_render.QGraphicsWidget::resizeEvent(event);
    // The new image stays empty until the axes' range notice restarts drawing.
    if (m_render.imageEnabled)
        MakeImage();
}

void ZTwoDimensionDataRenderDrawing::timerEvent(QTimerEvent* event)
{
    // Each tick asks for one repaint and each paint draws one more chunk, so the timer paces the
    // drawing and leaves the GUI free in between.
    if (m_render.showRenderer && m_render.isVisible() && !m_render.drawingStopped) {
        // A curve drawn directly that has caught up with its window while
        // data still come is repainted by the appended points themselves;
        // repainting it whole here would redraw the plot for nothing.
        const bool caughtUp = !m_render.imageEnabled && m_render.nextIndexToDraw != m_render.NoIndex &&
                              m_render.windowEndIndex != m_render.NoIndex &&
                              m_render.nextIndexToDraw > m_render.windowEndIndex;
        if (!(caughtUp && m_render.m_bundle && m_render.m_bundle->IsReceivingData()))
            m_render.update();
        return;
    }
    // A tick that finds nothing to draw ends its own timer. The stored id is forgotten only if it
    // is the same one, so a newer timer is not lost.
    m_render.killTimer(event->timerId());
    if (event->timerId() == m_render.drawTimerId)
        m_render.drawTimerId = -1;
}

// ---- paint -----------------------------------------------------------------

void ZTwoDimensionDataRenderDrawing::paint(QPainter* painter)
{
    if (IsSingleValueLineShown()) {
        StopIncrementalDrawing();
        return;
    }
    // Both are needed: the image can be enabled yet missing when its size was unusable or its
    // memory was refused.
    const bool imageMode = m_render.imageEnabled && m_render.m_image;
    std::unique_ptr<QPainter> imagePainter;
    QPainter* target = painter;
    if (imageMode) {
        imagePainter = std::make_unique<QPainter>(ImageToDrawInto());
        target = imagePainter.get();
        // Earlier chunks are already in the image, so only the new chunk's geometry is gathered.
        // Direct drawing skips this because each repaint needs the whole curve's geometry.
        m_render.m_geometry.BeginChunk(GeometryStyle());
    }
    target->setBrush(Qt::NoBrush);
    target->setOpacity(1.0);

    // Runs over reading, mapping, painting and the overlays, so the chunk size answers to what a
    // whole paint costs.
    ZStopwatch stopwatch(true, QStringLiteral("AUTOMATIC_CONTROL_OF_DRAWING_POINT_COUNT"), 5.0, false,
                         m_render.m_clock);
    if (m_render.m_bundle && m_render.m_independentAxis && m_render.m_dependentAxis) {
        // Besides an empty window, this covers a cursor past the end, which means that everything
        // is drawn. DrawGeometry below still runs, so a finished curve shows again on each
        // repaint.
        const bool noWindow = m_render.windowStartIndex == m_render.NoIndex ||
                              m_render.windowEndIndex == m_render.NoIndex ||
                              m_render.windowStartIndex > m_render.windowEndIndex ||
                              (m_render.nextIndexToDraw != m_render.NoIndex &&
                               m_render.nextIndexToDraw > m_render.windowEndIndex);
        if (noWindow) {
            StopIncrementalDrawing();
        } else {
            uint32_t count;
            if (m_render.nextIndexToDraw == m_render.NoIndex ||
                m_render.nextIndexToDraw < m_render.windowStartIndex) {
                count = m_render.windowEndIndex - m_render.windowStartIndex + 1;
                m_render.nextIndexToDraw = m_render.windowStartIndex;
            } else {
                count = m_render.windowEndIndex - m_render.nextIndexToDraw + 1;
            }
            // Limits the paint to one chunk: with a fixed size of 1000, 2500 waiting points take
            // three paints of 1000, 1000 and 500.
            if (count == 0 || count > m_render.pointsPerPaint)
                count = m_render.pointsPerPaint;
            // Has to come before joinColumns is set, which asks the geometry whether it reduces to
            // columns. It gets the target painter, since image and screen differ in size and
            // transform.
            SetPixelColumnsFor(*target);
            ZTwoDimensionDataRender::ChunkSettings settings;
            // Built anew for each paint, so a changed axis range or size is picked up, at the cost
            // of a few probes per chunk.
            settings.independent = MappingOf(m_render.m_independentAxis);
            settings.dependent = MappingOf(m_render.m_dependentAxis);
            settings.style = GeometryStyle();
            settings.independentBars = m_render.GetShowIndependentUncertainty();
            settings.dependentBars = m_render.GetShowDependentUncertainty();
            // Points join the open column run directly on a straight line
            // only; a step line's corners go through its steps.
            settings.joinColumns =
                m_render.m_geometry.IsReducingToColumns() && m_render.connectingLineStyle == 0;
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
            if (columnPass && m_render.m_readXs.size() < needed) {
                // Doubled, so that a growing recording resizes them rarely.
                const size_t blockSize =
                    std::min(std::max(needed, 2 * m_render.m_readXs.size()), size_t(kReadBlockPoints));
                // A need of 300 with 200 held gives 400; 4096 is the limit. All four buffers grow
                // together because a block is read into them side by side.
                m_render.m_readXs.resize(blockSize);
                m_render.m_readYs.resize(blockSize);
                m_render.m_readXFlags.resize(blockSize);
                m_render.m_readYFlags.resize(blockSize);
            }
            uint32_t n = 0;
            while (n < count) {
                // A chunk of 10000 points is read as 4096, 4096 and 1808.
                const uint32_t block = std::min(count - n, kReadBlockPoints);
                int read = 0;
                if (columnPass) {
                    // The count is held to the block size, which the buffers are known to have
                    // room for.
                    read = int(std::min(block, m_render.m_bundle->ReadSplitPoints(
                                                   m_render.nextIndexToDraw, block, m_render.m_readXs.data(),
                                                   m_render.m_readXFlags.data(), m_render.m_readYs.data(),
                                                   m_render.m_readYFlags.data())));
                    // Moves the cursor itself; the loop in the other branch has to advance it
                    // point by point.
                    DrawBlockInColumns(m_render.m_readXs.data(), m_render.m_readXFlags.data(),
                                       m_render.m_readYs.data(), m_render.m_readYFlags.data(), read,
                                       settings);
                } else {
                    m_render.m_bundle->ReadPoints(m_render.nextIndexToDraw, block, m_render.m_readIndependent,
                                                  m_render.m_readDependent);
                    // A point needs both values, so the shorter list decides how many there are.
                    read = std::min(m_render.m_readIndependent.size(), m_render.m_readDependent.size());
                    const ZDataValue* xs = m_render.m_readIndependent.constData();
                    const ZDataValue* ys = m_render.m_readDependent.constData();
                    for (int i = 0; i < read; ++i) {
                        ProcessChunkPoint(m_render.nextIndexToDraw, xs[i], ys[i], settings);
                        ++m_render.nextIndexToDraw;
                    }
                }
                n += uint32_t(read);
                // A short read means the bundle has no more points for now. The cursor stays on
                // the first unread one, where a later paint can carry on.
                if (uint32_t(read) < block)
                    break;
            }
            if (m_render.nextIndexToDraw > m_render.windowEndIndex) {
                // While data still come, the timer is left running so that the drawing can go on
                // with new points.
                if (!m_render.m_bundle->IsReceivingData())
                    StopIncrementalDrawing();
                m_render.m_geometry.CloseSelectedRun();
            } else if (n == 0 && !m_render.m_bundle->IsReceivingData()) {
                // The bundle holds fewer points than the window names and no
                // more are coming: the drawing is as complete as it gets.
                StopIncrementalDrawing();
                m_render.m_geometry.CloseSelectedRun();
            }
        }
        m_render.DrawGeometry(target);
    }
    if (imagePainter) {
        // Painting on the image must be finished before the image itself is drawn from.
        imagePainter->end();
        imagePainter.reset();
        // Drawn at the image's own size: for an area 640.7 wide the image has 640 columns, and
        // stretching it over the area would blur the curve.
        painter->drawImage(QRectF(DataAreaRect().topLeft(), QSizeF(m_render.m_image->size())),
                           *m_render.m_image);
    }

    // In direct mode DrawGeometry has used this same painter, so the overlays get their settings
    // anew.
    painter->setBrush(Qt::NoBrush);
    painter->setOpacity(1.0);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setBackgroundMode(Qt::TransparentMode);
    // The overlays go onto the given painter and not into the image, where marks that move with
    // the data or the pointer would leave their old copies behind.
    m_render.DrawNearestPointHighlight(painter);
    m_render.m_layers->DrawDataSymbols(painter);
    m_render.DrawHeadOfData(painter);

    stopwatch.Stop();
    AdaptPointsPerPaint(stopwatch.ElapsedMs());
}

uint32_t ZTwoDimensionDataRenderDrawing::TunedPointCount(uint32_t current, uint32_t minimum,
                                                         uint32_t intervalMs, uint32_t drawn,
                                                         double elapsedMs)
{
    // Too few points say little about the rate, since fixed costs outweigh them: with a minimum of
    // 1000, a paint of 500 or fewer changes nothing.
    if (drawn <= minimum / 2)
        return current;
    // Guards the division below against a zero, negative or NaN time.
    if (!(elapsedMs > 0.0) || !std::isfinite(elapsedMs))
        return current;
    // The number of points that would fill one timer interval at the measured rate: 2000 points in
    // 25 ms with an interval of 50 ms give 4000.
    const uint32_t t = ClampToIndex(double(intervalMs) * double(drawn) / elapsedMs);
    // At a current size of 2000 the band is 300: a result of 2200 keeps 2000, while 4000 is taken.
    // Small swings in the timing thus do not change the size at every paint. The result may lie
    // below the minimum; SetDrawingPointCount raises it.
    if (std::abs(double(t) - double(current)) > kTuningDeadBand * double(current))
        return t;
    return current;
}

void ZTwoDimensionDataRenderDrawing::AdaptPointsPerPaint(double elapsedMs)
{
    // The reduced segments count as drawn: the rate is that of the curve.
    const uint64_t segments =
        uint64_t(m_render.m_geometry.curveSegments.size()) + m_render.m_geometry.reducedSegmentCount;
    // A point can yield both a segment and a mark, so the larger count is used rather than the
    // sum. Skipped points are added because they were read and mapped as well.
    const uint64_t drawn =
        std::max(segments, uint64_t(m_render.m_geometry.markPoints.size())) + m_render.skippedPointCount;
    // The sum is formed in 64 bits and held below NoIndex before it is narrowed.
    const uint32_t g = drawn > m_render.NoIndex - 1 ? m_render.NoIndex - 1 : uint32_t(drawn);
    const uint32_t t = TunedPointCount(m_render.pointsPerPaint, m_render.minPointsPerPaint,
                                       m_render.drawTimerIntervalMs, g, elapsedMs);
    if (t != m_render.pointsPerPaint)
        m_render.SetDrawingPointCount(t);
}

QColor ZTwoDimensionDataRenderDrawing::InactiveDrawingColor()
{
    return kInactiveDrawingColor;
}

// Keeps a reference only: the window, cursor, geometry, image and timer id used here belong to the
// owner, which must outlive this object.
ZTwoDimensionDataRenderDrawing::ZTwoDimensionDataRenderDrawing(ZTwoDimensionDataRender& owner)
    : m_render(owner)
{
}
