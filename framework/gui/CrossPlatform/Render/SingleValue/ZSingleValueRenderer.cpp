/*
 * Draws a line with an arrow head and a text label across a plot at one axis value, as a plain
 * threshold, a threshold with a band, or an upper or lower limit. Changes of value, unit or name
 * rebuild the label text and then run UpdateGeometry, which measures the label, turns the value
 * into a position and sizes the item around it. Painting does not look at the value again: it
 * works from the item's rectangle, the label size and the arrow placement code that UpdateGeometry
 * left behind.
 */
#include "Render/SingleValue/ZSingleValueRenderer.h"

#include "Datasheets/ZHWResourceInfo.h"
#include "Plot/ZLinearAxis.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kLabelGap = 3.0;

// A cosmetic solid pen of one colour, square ends, bevel joins.
QPen CosmeticPen(const QColor& color)
{
    // Width 0 together with the cosmetic flag keeps the line one pixel wide however the view is
    // scaled.
    QPen pen(color, 0.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    return pen;
}

QColor WithAlpha(QColor color, double alpha)
{
    // The fraction is cut off and the result held within 0 to 255, so an opacity of 1.5 times 200
    // gives 255 and not 300.
    color.setAlpha(std::clamp(int(alpha), 0, 255));
    return color;
}

} // namespace

ZSingleValueRenderer::ZSingleValueRenderer(const SingleValueRendererSetup& setup)
    : QGraphicsWidget(setup.parent), m_name(setup.name), m_ownerRenderer(setup.ownerRenderer),
      m_axis(setup.axis), m_plotArea(setup.plotArea), m_value(setup.value), m_unitCode(setup.unitCode),
      m_labelFont(setup.labelFont), m_kind(setup.kind)
{
    if (m_axis) {
        m_axis->AddCustomer(this);
        UpdateGeometry();
    }
    UpdateGeometry();
    // A line without a name is labelled by its kind, for example "Upper Limit"; a kind GetKindName
    // does not know leaves the name empty.
    if (m_name.isEmpty())
        m_name = GetKindName(m_kind);
    baseColor = setup.color;
    ApplyBaseColor();
    m_opacity = setup.opacity;
    update();
}

ZSingleValueRenderer::~ZSingleValueRenderer()
{
    // The axis keeps a pointer to its customers, so the line has to leave before it goes.
    // AxisDestroyed clears m_axis when the axis goes first.
    if (m_axis)
        m_axis->RemoveCustomer(this);
}

QString ZSingleValueRenderer::GetKindName(int kind)
{
    switch (kind) {
    case HardThreshold:
        return QStringLiteral("Hard Threshold");
    case SoftThreshold:
        return QStringLiteral("Soft Threshold");
    case UpperLimit:
        return QStringLiteral("Upper Limit");
    case LowerLimit:
        return QStringLiteral("Lower Limit");
    default:
        return QString();
    }
}

void ZSingleValueRenderer::SetValue(const ZDataValue& value)
{
    m_value = value;
    // The text comes before the geometry, because UpdateGeometry measures it to size the item.
    UpdateLabelText();
    UpdateGeometry();
    update();
}

void ZSingleValueRenderer::SetUnit(int unitCode)
{
    m_unitCode = unitCode;
    UpdateLabelText();
    UpdateGeometry();
}

void ZSingleValueRenderer::SetPlotArea(ZPlotArea* plotArea)
{
    m_plotArea = plotArea;
    QGraphicsItem* parent = nullptr;
    // An owning renderer decides the parent, so the line lies beside it under the same widget; the
    // plot's data area serves only a line without an owner. When neither yields a parent, the
    // present one is kept.
    if (m_ownerRenderer)
        parent = m_ownerRenderer->parentWidget();
    else if (plotArea)
        parent = plotArea->GetDataArea();
    if (parent)
        setParentItem(parent);
    UpdateGeometry();
}

void ZSingleValueRenderer::SetName(const QString& name)
{
    m_name = name;
    UpdateLabelText();
    UpdateGeometry();
    update();
}

void ZSingleValueRenderer::SetLabelFont(const QFont& font)
{
    // The text does not depend on the font, only its measured size does, so the geometry alone is
    // renewed.
    m_labelFont = font;
    UpdateGeometry();
}

void ZSingleValueRenderer::SetRendererOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

QRectF ZSingleValueRenderer::GetLabelRect(const QString& text) const
{
    const QFontMetricsF metrics(m_labelFont);
    // Only the size of the measured text is kept; where the label goes is worked out in
    // GetLabelPlacement.
    const QRectF bounds = metrics.boundingRect(rect(), Qt::AlignLeft, text);
    return QRectF(QPointF(0.0, 0.0), bounds.size());
}

void ZSingleValueRenderer::AxisDestroyed(ZLinearAxis* axis)
{
    if (axis == m_axis.data() || !m_axis)
        m_axis = nullptr;
}

bool ZSingleValueRenderer::IsRightSideAxis() const
{
    return m_axis && m_axis->GetOppositeSide();
}

// ---- label ---------------------------------------------------------------------

void ZSingleValueRenderer::UpdateLabelText()
{
    // This picks the number in the label only: 1 shows the second value, 2 the third, anything
    // else the main one. The line itself stays at m_value.
    const ZDataValue& shown = m_shownValue == 1 ? m_secondValue : m_shownValue == 2 ? m_thirdValue : m_value;
    // In a right-to-left layout a leading minus could be shown on the wrong side of the number. A
    // left-to-right mark (U+200E) in front keeps "-5" from reading as "5-"; text without digits is
    // left alone.
    QString valueText = m_formatter.GetText(shown.ToDouble());
    if (QGuiApplication::layoutDirection() == Qt::RightToLeft && valueText.startsWith(QLatin1Char('-')) &&
        std::any_of(valueText.cbegin(), valueText.cend(), [](QChar c) { return c.isDigit(); }))
        valueText.prepend(QChar(0x200E));

    if (m_showUnit) {
        const QString format =
            m_ownerRenderer ? m_ownerRenderer->GetValueWithUnitsFormat() : QStringLiteral("SVR %1: %2 %3");
        const ZHWResourceInfo* resources = ZHWResourceInfo::Instance();
        const QString unit = resources ? resources->GetUnitName(m_unitCode) : QString();
        // The three texts are filled in together, so a "%2" inside the name is not taken for a
        // placeholder. With the fallback format, "Gain", "2.5" and "mV" give "SVR Gain: 2.5 mV";
        // without resource information the unit is empty.
        m_labelText = format.arg(m_name, valueText, unit);
    } else {
        const QString format =
            m_ownerRenderer ? m_ownerRenderer->GetValueFormat() : QStringLiteral("SVR %1: %2");
        m_labelText = format.arg(m_name, valueText);
    }
}

// ---- geometry ------------------------------------------------------------------

void ZSingleValueRenderer::UpdateGeometry()
{
    // Axis, data area and parent widget are all needed for a position; while one is missing the
    // last geometry stays.
    ZLinearAxis* axis = m_axis.data();
    QGraphicsWidget* parent = parentWidget();
    if (!axis || !m_plotArea || !m_plotArea->GetDataArea() || !parent || m_placing)
        return;
    // setGeometry below can raise a resize event, and resizeEvent calls this method again. The
    // flag makes that nested call return at once.
    m_placing = true;

    // The label's place is part of the bounding rectangle.
    prepareGeometryChange();
    m_labelRect = GetLabelRect(GetLabelText());
    const double labelHeight = m_labelRect.height();

    // The place along the axis; values that are not finite lie just inside
    // the axis ends so that their label stays visible.
    const double value = m_value.ToDouble();
    // On an axis from 0 to 100 with 2 pixels to a unit and a label 20 pixels high, positive
    // infinity is shown at 90 (20 pixels in), negative infinity and NaN at 5 (10 pixels in).
    double shown = value;
    if (value == std::numeric_limits<double>::infinity())
        shown = axis->GetMaximum() - axis->PixelsToUnits(int(labelHeight));
    else if (!std::isfinite(value))
        shown = axis->GetMinimum() + axis->PixelsToUnits(int(labelHeight / 2.0));
    const double p = axis->ValueToPosition(shown);

    if (m_kind == SoftThreshold) {
        // The second and third values are widths in axis units on either side of the threshold,
        // not positions on the axis. One that is not a real number leaves the earlier pixel width
        // in place.
        if (m_secondValue.IsRealNumber())
            m_bandBefore = axis->UnitsToPixels(m_secondValue.ToDouble());
        if (m_thirdValue.IsRealNumber())
            m_bandAfter = axis->UnitsToPixels(m_thirdValue.ToDouble());
    }
    m_bandTotal = m_bandBefore + m_bandAfter;

    const bool horizontal = axis->IsHorizontal();
    const bool rightSide = IsRightSideAxis();
    const bool threshold = m_kind == HardThreshold || m_kind == SoftThreshold;
    const double headHalfWidth = m_arrowHead.GetHeadHalfWidth();
    const double totalLength = m_arrowHead.GetTotalLength();
    double thickness = 0.0;
    if (horizontal) {
        // Codes 1 and 2 turn the arrow head by 0 and -180 degrees, 3 and 4 by -90 and 90;
        // GetArrowAndLine and GetLabelPlacement read them. The width leaves room for label and
        // head: with a label of 60, a head half width of 4 and a length of 10, a threshold gets 60
        // + 9 = 69 and a limit 60 + 12.5 = 72.5.
        m_arrowPlacement = threshold ? (rightSide ? 2 : 1) : m_kind == UpperLimit ? 4 : 3;
        thickness = m_labelRect.width() + (m_arrowPlacement <= 2 ? 2.25 * headHalfWidth : 1.25 * totalLength);
    } else {
        // For an upright axis the pairs change roles: thresholds take 3 or 4 and limits 1 or 2.
        m_arrowPlacement = threshold ? (rightSide ? 3 : 4) : m_kind == UpperLimit ? 1 : 2;
        thickness = m_arrowPlacement <= 2 ? 1.25 * totalLength : 2.25 * headHalfWidth;
    }

    // Starting from the parent's rectangle makes the line span the whole plot; only the extent
    // along the axis is replaced below.
    QRectF area = parent->rect();
    if (horizontal) {
        double width = thickness;
        if (m_kind == SoftThreshold)
            width = std::max(thickness, m_bandTotal);
        // A threshold is centred on the position, an upper limit ends there and a lower limit
        // starts there. For p = 200 and a width of 80 that is 160 to 240, 120 to 200 and 200 to
        // 280.
        area.setWidth(width);
        if (threshold)
            area.moveLeft(p - width / 2.0);
        else if (m_kind == UpperLimit)
            area.moveRight(p);
        else
            area.moveLeft(p);
    } else {
        // Two label heights leave room for a label above or below a centred line. A label of 14
        // and a head length of 10 give 28; a band of 40.7 pixels raises that to 40, as its reach
        // is cut to whole pixels.
        double height = std::max(2.0 * labelHeight, totalLength);
        if (m_kind == SoftThreshold) {
            const int reach = int(std::max(thickness, m_bandTotal));
            if (reach > height)
                height = reach;
        }
        // Pixels grow downwards, so an upper limit hangs below its position and a lower limit
        // stands on it. For p = 100 and a height of 28, a threshold covers 86 to 114, an upper
        // limit 100 to 128 and a lower limit 72 to 100.
        area.setHeight(height);
        if (threshold)
            area.moveTop(p - height / 2.0);
        else if (m_kind == UpperLimit)
            area.moveTop(p);
        else
            area.moveBottom(p);
    }
    setGeometry(area);
    m_placing = false;
}

void ZSingleValueRenderer::hideEvent(QHideEvent* event)
{
    QGraphicsWidget::hideEvent(event);
    UpdateGeometry();
}

void ZSingleValueRenderer::showEvent(QShowEvent* event)
{
    QGraphicsWidget::showEvent(event);
    UpdateGeometry();
}

void ZSingleValueRenderer::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    UpdateGeometry();
}

// ---- painting ------------------------------------------------------------------

QColor ZSingleValueRenderer::GetLineColor() const
{
    // Even at full opacity the line stays slightly transparent, with an alpha of 200.
    return WithAlpha(active ? baseColor : GetEffectiveColor(), m_opacity * 200.0);
}

QColor ZSingleValueRenderer::GetBandCentreColor() const
{
    // The alpha of the line colour is replaced, not multiplied: an opacity of 0.5 gives 64 here,
    // whatever GetLineColor had set.
    return WithAlpha(GetLineColor(), m_opacity * 128.0);
}

QColor ZSingleValueRenderer::GetBandEdgeColor() const
{
    return WithAlpha(GetLineColor(), m_opacity * 8.0);
}

ZSingleValueRenderer::ArrowAndLine ZSingleValueRenderer::GetArrowAndLine() const
{
    // Pulled in by one on each side so that strokes along the edge stay inside the item.
    // GetArrowAndLine relies on UpdateGeometry having put the value at the centre or at one edge
    // of this rectangle.
    const QRectF r = rect().adjusted(1.0, 1.0, -1.0, -1.0);
    const QPointF c = r.center();
    const double length = m_arrowHead.GetTotalLength();
    const double half = m_arrowHead.GetHeadHalfWidth();
    const bool rightSide = IsRightSideAxis();
    ArrowAndLine result;
    const bool horizontal = !m_axis || m_axis->IsHorizontal();
    if (horizontal) {
        double x = c.x();
        result.arrowDrawn = true;
        // Thresholds keep x at the centre, while 3 and 4 move it to the left or right edge, where
        // a limit has its value. The head lies at the top for an axis on the opposite side,
        // otherwise at the bottom.
        switch (m_arrowPlacement) {
        case 1:
            result.tip = rightSide ? QPointF(c.x(), r.top() + length) : QPointF(c.x(), r.bottom() - length);
            result.angle = 0.0;
            break;
        case 2:
            result.tip = rightSide ? QPointF(c.x(), r.top() + length) : QPointF(c.x(), r.bottom());
            result.angle = -180.0;
            break;
        case 3:
            x = r.left();
            result.tip = rightSide ? QPointF(x, r.top() + half) : QPointF(x, r.bottom() - half);
            result.angle = -90.0;
            break;
        case 4:
            x = r.right();
            result.tip = rightSide ? QPointF(x, r.top() + half) : QPointF(x, r.bottom() - half);
            result.angle = 90.0;
            break;
        default:
            // Another code drops only the arrow head here; the line is still drawn through the
            // centre.
            result.arrowDrawn = false;
            break;
        }
        result.lineDrawn = true;
        result.line = QLineF(x, r.top(), x, r.bottom());
        return result;
    }
    const double y = c.y() + 1.0;
    result.arrowDrawn = true;
    result.lineDrawn = true;
    // Limits draw along the top (1) or bottom (2) edge, which UpdateGeometry aligned with the
    // value; thresholds draw through the middle.
    switch (m_arrowPlacement) {
    case 1:
        result.tip = rightSide ? QPointF(r.right() - half, r.top()) : QPointF(r.left() + half, r.top());
        result.angle = 0.0;
        result.line = QLineF(r.left(), r.top(), r.right(), r.top());
        break;
    case 2:
        result.tip = rightSide ? QPointF(r.right() - half, r.bottom()) : QPointF(r.left() + half, r.bottom());
        result.angle = -180.0;
        result.line = QLineF(r.left(), r.bottom(), r.right(), r.bottom());
        break;
    case 3:
    case 4:
        if (m_arrowPlacement == 3)
            result.tip = rightSide ? QPointF(r.right() - length, y) : QPointF(r.left(), y);
        else
            result.tip = rightSide ? QPointF(r.right(), y) : QPointF(r.left() + length, y);
        result.angle = m_arrowPlacement == 3 ? -90.0 : 90.0;
        // The line stops one head length short on the axis side, leaving that stretch to the arrow
        // head. With r from 1 to 301 and a length of 10 it runs from 11 to 301, or from 1 to 291
        // for an axis on the right.
        result.line = rightSide ? QLineF(r.left(), y, r.right() - length, y)
                                : QLineF(r.left() + length, y, r.right(), y);
        break;
    default:
        result.arrowDrawn = false;
        result.lineDrawn = false;
        break;
    }
    return result;
}

QRectF ZSingleValueRenderer::GetLabelPlacement() const
{
    const QRectF w = rect();
    QRectF label(QPointF(0.0, 0.0), m_labelRect.size());
    const bool rightSide = IsRightSideAxis();
    const bool horizontal = !m_axis || m_axis->IsHorizontal();
    if (horizontal) {
        if (rightSide)
            label.moveTop(w.top() + label.height());
        else
            label.moveBottom(w.bottom());
        // A limit's label goes to the end away from its line: the line of an upper limit is at the
        // right edge, so its label starts at the left, and the other way round for a lower limit.
        if (m_kind == UpperLimit) {
            label.moveLeft(w.left());
        } else if (m_kind == LowerLimit) {
            label.moveLeft(w.right() - label.width());
        } else {
            const ArrowAndLine arrow = GetArrowAndLine();
            const double lineX = arrow.line.x1();
            // For a line at x = 100 and a label 60 wide, the label starts at 103 after the line or
            // at 37 before it. Its height is then taken from the arrow tip, replacing the edge
            // position set above.
            label.moveLeft(m_labelAfterLine ? lineX + kLabelGap : lineX - (label.width() + kLabelGap));
            if (rightSide)
                label.moveTop(arrow.tip.y() + label.height());
            else
                label.moveBottom(arrow.tip.y());
        }
        return label;
    }
    // Distance kept free for the arrow head on the axis side: a limit's head counts with three
    // half widths, a threshold's with its full length.
    const double d = m_arrowPlacement == 1 || m_arrowPlacement == 2 ? 3.0 * m_arrowHead.GetHeadHalfWidth()
                                                                    : m_arrowHead.GetTotalLength();
    label.moveLeft(rightSide ? w.right() - (label.width() + d) : w.left() + d);
    label.moveBottom(w.bottom());
    // A limit's label sits just inside the edge that carries the line; a threshold's touches the
    // centre from below or above.
    if (m_kind == UpperLimit)
        label.moveTop(w.top() + kLabelGap);
    else if (m_kind == LowerLimit)
        label.moveBottom(w.bottom() - kLabelGap);
    else if (m_labelAfterLine)
        label.moveTop(w.center().y());
    else
        label.moveBottom(w.center().y());
    return label;
}

QRectF ZSingleValueRenderer::boundingRect() const
{
    // The label can reach outside the item. In an item 69 wide the line is at 34.5, so a label of
    // 60 before it starts at -28.5; without the union that part could be clipped or left behind on
    // screen.
    return rect().united(GetLabelPlacement());
}

void ZSingleValueRenderer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!painter)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBackgroundMode(Qt::TransparentMode);
    painter->setBrush(Qt::NoBrush);
    painter->setFont(m_labelFont);

    const QRectF r = rect().adjusted(1.0, 1.0, -1.0, -1.0);
    const QColor lineColor = GetLineColor();
    const bool horizontalAxis = !m_axis || m_axis->IsHorizontal();
    if (m_kind == SoftThreshold && m_showBand) {
        // Across the line: left to right for a vertical line, top to bottom
        // for a horizontal one.
        QLinearGradient gradient = horizontalAxis ? QLinearGradient(r.left(), 0.0, r.right(), 0.0)
                                                  : QLinearGradient(0.0, r.top(), 0.0, r.bottom());
        // The band is strongest along the line and fades outwards: at full opacity the alpha runs
        // from 8 to 128 and back to 8.
        gradient.setColorAt(0.0, GetBandEdgeColor());
        gradient.setColorAt(0.5, GetBandCentreColor());
        gradient.setColorAt(1.0, GetBandEdgeColor());
        if (m_gradient)
            painter->fillRect(r, gradient);
        else
            painter->fillRect(r, GetBandCentreColor());
    }

    const ArrowAndLine arrow = GetArrowAndLine();
    if (arrow.arrowDrawn)
        m_arrowHead.DrawArrowHead(painter, arrow.tip, arrow.angle, lineColor, lineColor);
    if (arrow.lineDrawn) {
        // Smoothing is wanted for the slanted edges of the arrow head but would blur a straight
        // one-pixel line. The ends are cut to whole pixels for the same reason, so 34.5 becomes
        // 34.
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(CosmeticPen(lineColor));
        painter->drawLine(QPoint(int(arrow.line.x1()), int(arrow.line.y1())),
                          QPoint(int(arrow.line.x2()), int(arrow.line.y2())));
    }

    // The text is black whatever colour the line has, so it stays readable when the line is faint.
    painter->setPen(CosmeticPen(Qt::black));
    painter->drawText(GetLabelPlacement(), Qt::AlignLeft, m_labelText);
    painter->restore();
}
