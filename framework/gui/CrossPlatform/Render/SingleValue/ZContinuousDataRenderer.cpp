/*
 * Draws the curve of a data bundle as line segments between samples taken along the independent
 * axis, a limited number in each paint. A timer asks for repaints; paint takes samples from
 * NextPoint, which fits its step to the slope of the curve, and adds them to the segments already
 * collected. When the range is done, paint stops the timer and further repaints draw the same
 * segments. These are in pixels, so a change of the data or of an axis goes through
 * ResumeSampling, which starts again with an empty curve. The renderer registers with its axes and
 * bundle but does not own them.
 */
#include "Render/SingleValue/ZContinuousDataRenderer.h"

#include "DataBundles/ZDataBundleDeletedEventArgs.h"
#include "DataBundles/ZInputDataSetChangedEventArgs.h"
#include "DataBundles/ZInputDataSetDeletedEventArgs.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "Foundation/Events/ZEvent.h"
#include "Plot/ZLinearAxis.h"
#include "Render/PlotArea/ZDataArea.h"
#include "Render/PlotArea/ZPlotArea.h"

#include <QGraphicsSceneResizeEvent>
#include <QPainter>
#include <QPen>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace {

// The colour of a curve drawn while its renderer is not active.
const QColor kInactiveCurveColor(160, 160, 160);

// A sample that can be drawn: a plain number, not empty nor imaginary, with
// none of the four highest flag bits.
bool IsValidSample(const ZDataValue& value)
{
    // The isnan test lets an infinite value through; NextPoint replaces such a value before paint
    // sees it, provided there is a dependent axis.
    const uint32_t state = value.GetState();
    return state != ZDataValue::Empty && state != ZDataValue::Imaginary &&
           (value.GetFlags() & ZDataValue::NonRealMask) == 0 && !std::isnan(value.GetRawValue());
}

double DoubleOf(const ZDataValue& value)
{
    // NaN stands for an imaginary value so that the isfinite test in NextPoint catches it. The
    // empty state is not looked at here; callers test it themselves.
    return value.IsImaginary() ? std::nan("") : value.GetRawValue();
}

} // namespace

ZContinuousDataRenderer::ZContinuousDataRenderer(QGraphicsItem* parent, ZData::IDataBundle* bundle, int input,
                                                 ZPlotArea* plotArea, ZLinearAxis* dependentAxis)
    : QGraphicsWidget(parent), m_input(input)
{
    m_dependentAxis = dependentAxis;
    if (m_dependentAxis)
        m_dependentAxis->AddCustomer(this);
    // Moves the item from the given parent to the plot's data area and takes the independent axis
    // from the plot. With a null plot area both steps are skipped.
    SetPlotArea(plotArea);
    setFocusPolicy(Qt::NoFocus);
    antialiasedDrawing = true;
    ApplyAntialiasing();
    lineThicknessSetting = 1;
    ApplyLineThickness();
    UnsubscribeFromBundleEvents();
    m_bundle = bundle;
    SubscribeToBundleEvents();
    StartTimer();
    RestartSampling();
}

ZContinuousDataRenderer::~ZContinuousDataRenderer()
{
    // The timer, the bundle's events and both axes can call into this object, so all of them are
    // released before it goes.
    StopTimer();
    UnsubscribeFromBundleEvents();
    if (m_independentAxis)
        m_independentAxis->RemoveCustomer(this);
    if (m_dependentAxis)
        m_dependentAxis->RemoveCustomer(this);
    m_independentAxis = nullptr;
    m_dependentAxis = nullptr;
}

// ---- binding ----------------------------------------------------------------------------------

void ZContinuousDataRenderer::SetPlotArea(ZPlotArea* plotArea)
{
    if (!plotArea)
        return;
    // A new parent can change an item's visibility in Qt, so the state is read before the move and
    // put back after it.
    const bool visible = isVisible();
    setParentItem(plotArea->GetDataArea());
    setVisible(visible);
    m_plotArea = plotArea;
    SetIndependentAxis(plotArea->GetIndependentAxis());
}

void ZContinuousDataRenderer::SetDataBundle(ZData::IDataBundle* bundle)
{
    // Unsubscribing works on m_bundle, so it has to come before the pointer is replaced.
    UnsubscribeFromBundleEvents();
    m_bundle = bundle;
    SubscribeToBundleEvents();
}

void ZContinuousDataRenderer::SetIndependentAxis(ZLinearAxis* axis)
{
    if (m_independentAxis)
        m_independentAxis->RemoveCustomer(this);
    m_independentAxis = axis;
    if (m_independentAxis)
        m_independentAxis->AddCustomer(this);
}

void ZContinuousDataRenderer::SetDependentAxis(ZLinearAxis* axis)
{
    if (m_dependentAxis)
        m_dependentAxis->RemoveCustomer(this);
    m_dependentAxis = axis;
    if (m_dependentAxis)
        m_dependentAxis->AddCustomer(this);
}

void ZContinuousDataRenderer::SetBundleSubscribed(bool subscribed)
{
    // Without a bundle there is nothing to connect, so callers may subscribe or unsubscribe
    // without a test. Both directions share one list of events, which keeps them matched.
    if (!m_bundle)
        return;
    SetSubscribed(m_bundle->BundleDeleted, MakeDelegate(this, &ZContinuousDataRenderer::OnBundleDeleted),
                  subscribed);
    SetSubscribed(m_bundle->BundleDataChanged,
                  MakeDelegate(this, &ZContinuousDataRenderer::OnBundleDataChanged), subscribed);
    SetSubscribed(m_bundle->InputDataSetDeleted,
                  MakeDelegate(this, &ZContinuousDataRenderer::OnInputDataSetDeleted), subscribed);
    SetSubscribed(m_bundle->InputDataSetChanged,
                  MakeDelegate(this, &ZContinuousDataRenderer::OnInputDataSetChanged), subscribed);
}

void ZContinuousDataRenderer::SubscribeToBundleEvents()
{
    SetBundleSubscribed(true);
}

void ZContinuousDataRenderer::UnsubscribeFromBundleEvents()
{
    SetBundleSubscribed(false);
}

void ZContinuousDataRenderer::OnBundleDeleted(ZData::IDataBundle& bundle, ZData::ZDataBundleDeletedEventArgs&)
{
    if (&bundle == m_bundle) {
        // The handlers are removed while m_bundle still points to the bundle. After that the null
        // pointer makes NextPoint answer RangeDone.
        UnsubscribeFromBundleEvents();
        m_bundle = nullptr;
    }
}

void ZContinuousDataRenderer::OnBundleDataChanged(ZData::IDataBundle&, ZData::ZBundleDataChangedEventArgs&)
{
    ResumeSampling();
}

void ZContinuousDataRenderer::OnInputDataSetDeleted(ZData::IDataBundle&,
                                                    ZData::ZInputDataSetDeletedEventArgs&)
{
    // The bundle stays subscribed, so a later InputDataSetChanged can show the curve again.
    SetShowRenderer(false);
    ApplyRendererVisibility();
}

void ZContinuousDataRenderer::OnInputDataSetChanged(ZData::IDataBundle&,
                                                    ZData::ZInputDataSetChangedEventArgs&)
{
    // The input reads a data set again (a new one, or the deleted one back):
    // the curve shows once more.
    SetShowRenderer(true);
}

// ---- axes -------------------------------------------------------------------------------------

void ZContinuousDataRenderer::RangeChanged(ZLinearAxis*)
{
    // The collected segments are pixel positions under the old range and cannot be reused.
    ResumeSampling();
}

void ZContinuousDataRenderer::GeometryChanged(ZLinearAxis*)
{
    ResumeSampling();
}

void ZContinuousDataRenderer::Translated(ZLinearAxis*)
{
    ResumeSampling();
}

void ZContinuousDataRenderer::AxisDestroyed(ZLinearAxis* axis)
{
    // The axis is going away, so the pointer is dropped without RemoveCustomer. Both pointers are
    // tested because one axis could serve as both; MapToPixels and paint check for null
    // afterwards.
    if (axis == m_independentAxis)
        m_independentAxis = nullptr;
    if (axis == m_dependentAxis)
        m_dependentAxis = nullptr;
}

QPointF ZContinuousDataRenderer::MapToPixels(double x, double y) const
{
    if (!m_independentAxis || !m_dependentAxis)
        return QPointF(std::nan(""), std::nan(""));
    return QPointF(m_independentAxis->ValueToPosition(x), m_dependentAxis->ValueToPosition(y));
}

// ---- sampling ---------------------------------------------------------------------------------

void ZContinuousDataRenderer::StartTimer()
{
    // An id of -1 means no timer runs, so repeated calls keep a single timer.
    if (m_timerId == -1)
        m_timerId = startTimer(TimerIntervalMs, Qt::CoarseTimer);
}

void ZContinuousDataRenderer::StopTimer()
{
    if (m_timerId != -1)
        killTimer(m_timerId);
    m_timerId = -1;
}

bool ZContinuousDataRenderer::HasSamplingStep() const
{
    // Rejects zero, negative, infinite and NaN steps, such as an axis without a usable pixel scale
    // may give.
    return std::isfinite(m_step) && m_step > 0.0 && std::isfinite(m_maximumStep) && m_maximumStep > 0.0;
}

void ZContinuousDataRenderer::RestartSampling()
{
    m_hasLastDrawnPoint = false;
    m_segments.resize(0);
    m_points.resize(0);
    // The widest step is half a pixel in axis units. If a pixel is 0.2 units on an axis from 0 to
    // 100, the step is 0.1 and sampling runs from -0.1 to 100.1, so the curve reaches both edges.
    const double half = m_independentAxis ? 0.5 * m_independentAxis->PixelsToUnits(1) : 0.0;
    m_maximumStep = half;
    m_step = half;
    if (m_independentAxis) {
        m_sampleX = m_independentAxis->GetMinimum() - half;
        m_endX = m_independentAxis->GetMaximum() + half;
    } else {
        // An end below the start makes the range empty, so NextPoint is done at once.
        m_sampleX = 0.0;
        m_endX = -1.0;
    }
    // While this flag is false, NextPoint does not measure a distance from m_lastPixel, so the
    // position set below is not used for one.
    m_hasLastPixel = false;
    m_lastPixel = QPointF(-666.6, -777.7);
    update();
}

void ZContinuousDataRenderer::ResumeSampling()
{
    StartTimer();
    RestartSampling();
}

// Takes one sample and moves on. SampleMade also covers a value that cannot be drawn, so paint
// passes over a gap instead of ending the curve there; RangeDone means no bundle, no usable step
// or the end of the range.
int ZContinuousDataRenderer::NextPoint(ZDataValue& x, ZDataValue& y)
{
    int result = RangeDone;
    // Without a positive step the end would be sampled forever.
    if (m_bundle && HasSamplingStep() && m_sampleX <= m_endX) {
        double xValue = m_sampleX;
        const double offset = GetIndependentOffset();
        // The offset shifts the curve, not the axis: with an offset of 2, the sample drawn at 10
        // is evaluated at 8.
        EvaluateAt(xValue - offset, y);
        QPointF pixel;
        if (IsValidSample(y)) {
            pixel = MapToPixels(xValue, DoubleOf(y));
            // The first valid sample has no predecessor to measure from and only sets the
            // reference.
            if (!m_hasLastPixel) {
                m_hasLastPixel = true;
            } else {
                const QRectF area = rect();
                QPointF d = pixel - m_lastPixel;
                // Evaluates again at the changed step from the previous sample position: from 10,
                // a step of 0.5 halved to 0.25 gives 10.25. False when the evaluation reports a
                // nonzero code, which ends the search.
                const auto refine = [&]() {
                    xValue = m_previousSampleX + m_step;
                    const int code = EvaluateAt(xValue - offset, y);
                    pixel = MapToPixels(xValue, DoubleOf(y));
                    d = pixel - m_lastPixel;
                    return code == 0;
                };
                // Too far from the last pixel, as on a steep stretch: the step is halved until the
                // points are close enough. The search also ends outside the item's rectangle,
                // where an infinite value lands too, and the fixed limit keeps a jump in the data
                // from halving it forever.
                if (d.manhattanLength() > PixelSpacing) {
                    for (int i = 0; i < MaximumRefinements; ++i) {
                        if (!area.contains(pixel) || d.manhattanLength() <= PixelSpacing)
                            break;
                        m_step *= 0.5;
                        if (!refine())
                            break;
                    }
                } else {
                    // Close together, as on a flat stretch: the step is doubled, but not beyond
                    // m_maximumStep. As steps come from halving that maximum, doubling returns to
                    // it exactly: 0.1, 0.05, 0.025, then 0.05 and 0.1.
                    for (int i = 0; i < MaximumRefinements; ++i) {
                        if (!area.contains(pixel) || d.manhattanLength() >= PixelSpacing ||
                            !(m_step < m_maximumStep))
                            break;
                        m_step *= 2.0;
                        if (!refine())
                            break;
                    }
                }
            }
        }
        result = SampleMade;
        m_lastPixel = IsValidSample(y) ? pixel : QPointF(0.0, 0.0);
        m_previousSampleX = m_sampleX;
        // The step found here carries over to the next sample, so the search begins from the slope
        // just met.
        m_sampleX += m_step;
        x = ZDataValue(xValue);
    }
    // A value without a finite double runs to the edge of the plot.
    if (!y.IsEmpty() && !std::isfinite(DoubleOf(y)) && m_dependentAxis) {
        // With a dependent range of 0 to 50, plus infinity becomes 100 and minus infinity -50,
        // finite values outside the range that a line can be drawn to.
        const double maximum = m_dependentAxis->GetMaximum();
        const double minimum = m_dependentAxis->GetMinimum();
        const bool above = DoubleOf(y) > 0.0;
        y = ZDataValue(above ? maximum + std::abs(maximum) : minimum - std::abs(maximum));
    }
    return result;
}

bool ZContinuousDataRenderer::ConnectsPoints(double, double) const
{
    // Accepts any pair, so paint joins each drawable point to the last one drawn, even across
    // skipped samples.
    return true;
}

// ---- drawing ----------------------------------------------------------------------------------

QColor ZContinuousDataRenderer::GetCurveDrawingColor() const
{
    // The inactive colour wins over the curve's own colour and is not affected by the master
    // opacity.
    if (!active)
        return kInactiveCurveColor;
    QColor color = baseColor.isValid() ? baseColor : QColor(Qt::black);
    // This replaces the alpha of the base colour instead of multiplying it.
    if (applyMasterOpacity)
        color.setAlpha(int(ClampMasterOpacity(masterOpacity)));
    return color;
}

void ZContinuousDataRenderer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!m_independentAxis || !m_dependentAxis || !painter)
        return;
    painter->setBrush(Qt::NoBrush);
    const QColor color = GetCurveDrawingColor();
    QPen pen(QBrush(color, Qt::SolidPattern), lineThicknessSetting, PenStyleOf(lineStyle), Qt::FlatCap,
             Qt::BevelJoin);
    painter->setPen(pen);
    // Limits the work of one paint so that a long curve does not block the GUI thread; the next
    // timer tick continues where this loop stopped.
    for (unsigned i = 0; i < m_pointsPerPaint; ++i) {
        ZDataValue x;
        ZDataValue y;
        if (NextPoint(x, y) != SampleMade) {
            StopTimer();
            break;
        }
        if (IsValidSample(x) && IsValidSample(y)) {
            m_currentPoint = MapToPixels(x.GetRawValue(), y.GetRawValue());
            m_points.append(m_currentPoint);
            if (m_hasLastDrawnPoint && ConnectsPoints(m_previousSampleValue, x.GetRawValue()))
                m_segments.append(QLineF(m_lastDrawnPoint, m_currentPoint));
            m_lastDrawnPoint = m_currentPoint;
            m_hasLastDrawnPoint = true;
        }
        // Set for skipped samples too, so ConnectsPoints gets the x of the sample just before,
        // which need not be that of the last drawn point.
        m_previousSampleValue = DoubleOf(x);
    }
    painter->setRenderHint(QPainter::Antialiasing, antialiasedDrawing);
    // Draws the whole curve collected so far, not just the new segments, because a repaint starts
    // from a cleared area.
    if (!m_segments.isEmpty())
        painter->drawLines(m_segments);
}

void ZContinuousDataRenderer::timerEvent(QTimerEvent* event)
{
    // A tick takes no samples itself; it asks for a paint, which does. Other timers of the item go
    // to the base class.
    if (event->timerId() == m_timerId)
        update();
    else
        QGraphicsWidget::timerEvent(event);
}

void ZContinuousDataRenderer::showEvent(QShowEvent* event)
{
    QGraphicsWidget::showEvent(event);
    update();
}

void ZContinuousDataRenderer::hideEvent(QHideEvent* event)
{
    QGraphicsWidget::hideEvent(event);
    update();
}

void ZContinuousDataRenderer::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    const double width = event->newSize().width();
    // Five samples per unit of width: 800 gives 4000, unless the minimum is larger. The cap keeps
    // the conversion to unsigned in range, and a zero, negative or non-finite width falls back to
    // the minimum.
    const double perWidth = std::isfinite(width) && width > 0.0 ? std::min(5.0 * width, 1.0e8) : 0.0;
    m_pointsPerPaint = std::max(unsigned(perWidth), MinimumPointsPerPaint);
}
