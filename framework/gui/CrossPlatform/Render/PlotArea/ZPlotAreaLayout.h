#pragma once

#include "Render/PlotArea/ZPlotArea.h"

// Where a plot area puts its parts: the data area inside the widget less
// the widths of the dependent axes on each side and the height of the
// independent axis (or the margins the owner gives when the plot does not
// lay itself out), the axes in slots beside it, and laying out again when
// an axis changes its size. GUI thread only.
class ZPlotAreaLayout
{
public:
    explicit ZPlotAreaLayout(ZPlotArea& owner);
    ZPlotAreaLayout(const ZPlotAreaLayout&) = delete;
    ZPlotAreaLayout& operator=(const ZPlotAreaLayout&) = delete;

    // Sum of the axes' thicknesses, truncated after each addition; a
    // thickness that is not a number or negative counts as 0, one beyond
    // any screen is capped.
    static int SumOfAxisThicknesses(const QList<ZLinearAxis*>& axes);
    // The gaps and thicknesses of one side's axes; the edge gap alone
    // without axes.
    static int SideWidth(const QList<ZLinearAxis*>& axes);

    QRectF ComputeDataAreaRect() const;
    // Never an inverted data area: a plot smaller than its axes gets an
    // empty one. Lays out the axes (ZPlotArea::LayoutAxes) after it.
    void UpdateDataAreaGeometry();
    // Left axes outwards from the data area's left edge, right axes from
    // its right edge, the independent axis below it; the render sets follow.
    void LayoutAxes(const QRectF& dataArea);
    // Lays out again, or tells the owner that lays the plot out.
    void RelayoutOrNotify();
    // An axis changed its thickness.
    void AxisSizeChanged(bool horizontal);

private:
    ZPlotArea& m_plot;
};
