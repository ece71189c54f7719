/*
 * Shows where a live value has left the axis range, as an arrow lying over the parent item. The
 * caller picks a mode with ModeForLatestValue, then passes in the arrow's x, colour, value and
 * mode. The setters store this state and ask for a repaint where it changed. UpdatePosition turns
 * the value into a band in the parent's coordinates, and both boundingRect and paint work from
 * that band.
 */
#include "Graph/KNSingleValueRenderer.h"

#include "Plot/ZLinearAxis.h"
#include "Render/SingleValue/ArrowHead.h"

#include <QFontMetricsF>
#include <QGraphicsWidget>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The game's arrow: 20 half-width, 50 long, an 18 deep head, a 10 half-wide
// shaft.
constexpr KNSingleValueRenderer::ArrowHead kGameArrow{20.0, 50.0, 18.0, 10.0, 10.0};
// A sample label whose height sets the band's height.
const QString kLabelSample = QStringLiteral("0");

} // namespace

QPolygonF KNSingleValueRenderer::ArrowHead::Outline() const
{
    // The leading :: reaches the drawing class; inside this struct the plain name would mean the
    // struct itself. labelGap is not passed on, so it has no effect on the shape.
    return ::ArrowHead(headHalfWidth, totalLength, headLength, shaftHalfWidth).GetOutline();
}

int KNSingleValueRenderer::ModeForLatestValue(bool pointRead, bool receivingData, double value,
                                              double minimum, double maximum)
{
    if (!pointRead || !receivingData)
        return NoIndicator;
    // Both comparisons are strict and both are false for NaN, so NaN falls through to NoIndicator.
    // With a range of 0 to 10, 10 gives no arrow and 10.5 gives AboveAxis.
    if (value > maximum)
        return AboveAxis;
    if (value < minimum)
        return BelowAxis;
    return NoIndicator;
}

KNSingleValueRenderer::KNSingleValueRenderer(QGraphicsItem* dataArea, ZLinearAxis* axis, const QFont& font,
                                             const QColor& lineColor, double value)
    : QGraphicsItem(dataArea), m_arrowHead(kGameArrow), m_axis(axis), m_font(font), m_lineColor(lineColor),
      m_indicatorColor(lineColor), m_value(value)
{
    // Must match the initial mode: SetIndicatorMode returns early for an unchanged mode, so a
    // first NoIndicator would not hide the item.
    setVisible(false);
    UpdatePosition();
}

KNSingleValueRenderer::~KNSingleValueRenderer() = default;

void KNSingleValueRenderer::SetValue(double value)
{
    m_value = value;
    // Runs even for an unchanged value, because the axis range or the parent's size may have
    // changed since the last call.
    UpdatePosition();
}

void KNSingleValueRenderer::SetIndicatorMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    setVisible(mode == AboveAxis || mode == BelowAxis);
    update();
}

void KNSingleValueRenderer::SetXPixel(double x)
{
    if (x == m_xPixel)
        return;
    prepareGeometryChange();
    m_xPixel = x;
    update();
}

void KNSingleValueRenderer::SetIndicatorColor(const QColor& color)
{
    // The curve sets the colour each time it paints: a repaint for the same
    // colour would make the curve under the arrow paint again, and so on for
    // as long as the arrow shows.
    if (color == m_indicatorColor)
        return;
    m_indicatorColor = color;
    update();
}

QRectF KNSingleValueRenderer::ParentRect() const
{
    const QGraphicsItem* parent = parentItem();
    // The isWidget test is what makes the static_cast valid. Without a parent the result is an
    // empty rectangle, which UpdatePosition takes as nowhere to place the band.
    if (parent && parent->isWidget())
        return static_cast<const QGraphicsWidget*>(parent)->rect();
    return parent ? parent->boundingRect() : QRectF();
}

QRectF KNSingleValueRenderer::GetLabelRect(const QString& text) const
{
    const QRectF bounds = QFontMetricsF(m_font).boundingRect(text);
    // Font metrics give a rectangle relative to the text's baseline, so only its size is kept.
    return QRectF(QPointF(0.0, 0.0), bounds.size());
}

void KNSingleValueRenderer::UpdatePosition()
{
    const QRectF area = ParentRect();
    ZLinearAxis* axis = m_axis.data();
    // The previous band stays in place when there is no axis or no area.
    if (!axis || area.isEmpty())
        return;
    const double labelHeight = GetLabelRect(kLabelSample).height();
    // With a label 16 high and the arrow 50 long, the band is max(32, 50) = 50 high. Capping it at
    // the area's height also keeps the lower limit of the clamp below from exceeding the upper
    // one, which std::clamp requires.
    const double height = std::min(area.height(), std::max(2.0 * labelHeight, m_arrowHead.totalLength));
    double centre = 0.0;
    if (std::isfinite(m_value)) {
        const QPointF onAxis(0.0, axis->ValueToPosition(m_value));
        centre = axis->mapToItem(parentItem(), onAxis).y();
    } else {
        centre = m_value > 0.0 ? area.top() : area.bottom();
    }
    // In an area from 0 to 300 with a band 50 high, a centre at 400 gives 375, clamped to 250, so
    // the band ends at the bottom edge.
    const double top = std::clamp(centre - height / 2.0, area.top(), area.bottom() - height);
    const QRectF band(area.left(), top, area.width(), height);
    // The curve places the indicator from its own paint, so an unchanged band must not cause
    // another repaint.
    if (band == m_band)
        return;
    // Has to come before m_band changes, since boundingRect is computed from it and the scene must
    // still see the old rectangle.
    prepareGeometryChange();
    m_band = band;
}

QRectF KNSingleValueRenderer::boundingRect() const
{
    // The arrow may stand out of the band by its half-width at either end.
    const double reach = m_arrowHead.headHalfWidth + 1.0;
    // The extra unit above and below covers the inset used in paint: in a band from 0 to 50 the
    // tip sits at 1 and the 50 long arrow ends at 51.
    return m_band.adjusted(-reach, -1.0, reach, 1.0);
}

void KNSingleValueRenderer::DrawArrowHead(QPainter* painter, const ArrowHead& arrowHead,
                                          const QPointF& position, double angle, const QColor& outline,
                                          const QColor& fill)
{
    ::ArrowHead(arrowHead.headHalfWidth, arrowHead.totalLength, arrowHead.headLength,
                arrowHead.shaftHalfWidth)
        .DrawArrowHead(painter, position, angle, outline, fill);
}

void KNSingleValueRenderer::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    Q_UNUSED(option);
    Q_UNUSED(widget);
    const QRectF inner = m_band.adjusted(1.0, 1.0, -1.0, -1.0);
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The shape has its tip at the origin and its shaft along positive y, so it hangs down from
    // the top edge unrotated. Half a turn makes it stand up from the bottom edge with the tip
    // down.
    if (m_mode == AboveAxis)
        DrawArrowHead(painter, m_arrowHead, QPointF(m_xPixel, inner.top()), 0.0, Qt::black, m_indicatorColor);
    else if (m_mode == BelowAxis)
        DrawArrowHead(painter, m_arrowHead, QPointF(m_xPixel, inner.bottom()), -180.0, Qt::black,
                      m_indicatorColor);
    painter->setRenderHint(QPainter::Antialiasing, false);
}
