/*
 * Divides a plot's widget into a data area and slots for its axes. RelayoutOrNotify and
 * AxisSizeChanged either lay out at once, when the plot does its own layout, or pass the event to
 * the owner. UpdateDataAreaGeometry then computes the data area, places it, and has the axes and
 * render sets follow. SideWidth reserves space with the same gaps that LayoutAxes uses to place
 * the axes, so the two must change together.
 */
#include "Render/PlotArea/ZPlotAreaLayout.h"

#include "Plot/ZLinearAxis.h"
#include "Render/Contracts/IPlotAreaOwner.h"
#include "Render/RenderSets/ZRenderSet.h"

#include <algorithm>
#include <cmath>

namespace {

// An axis thickness as the layout adds it: a whole number of pixels, with a
// thickness that is not a number or negative counted as 0 and one beyond any
// screen capped, so the sums stay in range.
unsigned WholeThickness(double thickness)
{
    constexpr double kLargest = 1.0e6;
    // Written as a negated comparison because every comparison with NaN is false; NaN and negative
    // values thus return before the cast to unsigned, which is undefined for them.
    if (!(thickness > 0.0))
        return 0;
    return unsigned(std::min(thickness, kLargest));
}

} // namespace

ZPlotAreaLayout::ZPlotAreaLayout(ZPlotArea& owner) : m_plot(owner) {}

int ZPlotAreaLayout::SumOfAxisThicknesses(const QList<ZLinearAxis*>& axes)
{
    unsigned sum = 0;
    // The running sum is capped too, so it fits an int. Fractions are dropped per axis: 12.9 and
    // 8.7 give 20, not 21.
    for (ZLinearAxis* axis : axes)
        sum = WholeThickness(double(sum) + double(WholeThickness(axis->GetThickness())));
    return int(sum);
}

int ZPlotAreaLayout::SideWidth(const QList<ZLinearAxis*>& axes)
{
    if (axes.isEmpty())
        return ZPlotArea::kAxisToEdgeGap;
    // With n axes there are n - 1 gaps between them: three axes take the edge gap, the data-area
    // gap and two gaps between axes.
    return ZPlotArea::kAxisToEdgeGap + SumOfAxisThicknesses(axes) + ZPlotArea::kAxisToDataAreaGap +
           (axes.size() - 1) * ZPlotArea::kAxisToAxisGap;
}

QRectF ZPlotAreaLayout::ComputeDataAreaRect() const
{
    constexpr int inset = ZPlotArea::kTopBottomInset;
    const QRectF widget = m_plot.rect();
    QRectF r = widget.adjusted(inset, inset, -inset, -inset);
    const double height = r.height() > 0.0 ? std::floor(r.height()) : 0.0;
    const double top = r.top();
    QRectF d;
    d.setLeft(r.left() + m_plot.GetLeftAxesWidth());
    d.setRight(r.right() - m_plot.GetRightAxesWidth());
    d.setTop(top);
    d.setBottom(top + height);
    ZLinearAxis* independent = m_plot.m_independentAxis;
    // This replaces the floored bottom edge, and it is measured from the widget's own edge rather
    // than the inset one.
    if (independent && m_plot.GetShowIndependentAxis())
        d.setBottom(widget.bottom() - (independent->GetThickness() + ZPlotArea::kAxisToDataAreaGap +
                                       ZPlotArea::kAxisToEdgeGap));
    return d;
}

void ZPlotAreaLayout::UpdateDataAreaGeometry()
{
    QRectF d = m_plot.ComputeDataAreaRect();
    // The owner's margins count from the widget's edges and replace only left and right; top and
    // bottom stay as computed.
    if (m_plot.m_owner && !m_plot.GetSelfLayout()) {
        double left = 0.0;
        double right = 0.0;
        m_plot.m_owner->GetDataAreaMargins(left, right);
        d.setLeft(m_plot.rect().left() + left);
        d.setRight(m_plot.rect().right() - right);
    }
    // A plot smaller than its axes gets an empty data area, not an inverted one.
    if (d.width() < 0.0)
        d.setWidth(0.0);
    if (d.height() < 0.0)
        d.setHeight(0.0);
    // The data area is placed before LayoutAxes, which ends by having the render sets update their
    // geometry from it.
    m_plot.m_dataArea.setGeometry(d);
    m_plot.LayoutAxes(d);
    m_plot.OnDataAreaGeometryChanged();
}

void ZPlotAreaLayout::LayoutAxes(const QRectF& d)
{
    QRectF slot = d;
    slot.setRight(d.left() - ZPlotArea::kAxisToDataAreaGap);
    for (ZLinearAxis* axis : m_plot.m_leftAxes) {
        slot.setLeft(slot.right() - axis->GetThickness());
        axis->setGeometry(slot);
        axis->ChooseDivisionsForLabels();
        // The slot shrinks to zero width at the next axis's right edge, and the next pass widens
        // it leftwards. An axis 30 thick with its right edge at 90 takes 60..90, and the next one
        // ends one gap left of 60. The right side mirrors this.
        const double nextRight = slot.left() - ZPlotArea::kAxisToAxisGap;
        slot.setLeft(nextRight);
        slot.setRight(nextRight);
    }
    slot = d;
    slot.setLeft(d.right() + ZPlotArea::kAxisToDataAreaGap);
    for (ZLinearAxis* axis : m_plot.m_rightAxes) {
        slot.setRight(slot.left() + axis->GetThickness());
        axis->setGeometry(slot);
        axis->ChooseDivisionsForLabels();
        const double nextLeft = slot.right() + ZPlotArea::kAxisToAxisGap;
        slot.setRight(nextLeft);
        slot.setLeft(nextLeft);
    }
    ZLinearAxis* independent = m_plot.m_independentAxis;
    if (m_plot.GetShowIndependentAxis() && independent) {
        QRectF r = d;
        r.setTop(d.bottom() + ZPlotArea::kAxisToDataAreaGap);
        r.setBottom(r.top() + independent->GetThickness());
        independent->setGeometry(r);
        independent->ChooseDivisionsForLabels();
    }
    for (ZRenderSet* set : m_plot.m_renderSets)
        set->UpdateGeometryFromDataArea();
}

void ZPlotAreaLayout::RelayoutOrNotify()
{
    if (m_plot.GetSelfLayout())
        UpdateDataAreaGeometry();
    else if (m_plot.m_owner)
        m_plot.m_owner->OnLayoutChanged(&m_plot);
}

void ZPlotAreaLayout::AxisSizeChanged(bool horizontal)
{
    // The direction matters only to the owner; a plot that lays itself out always redoes
    // everything. Without self layout and without an owner nothing happens.
    if (m_plot.GetSelfLayout())
        UpdateDataAreaGeometry();
    else if (m_plot.m_owner && horizontal)
        m_plot.m_owner->OnHorizontalAxisSizeChanged(&m_plot);
    else if (m_plot.m_owner)
        m_plot.m_owner->OnVerticalAxisSizeChanged(&m_plot);
}
