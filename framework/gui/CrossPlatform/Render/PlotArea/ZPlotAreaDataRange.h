#pragma once

#include "Render/PlotArea/ZPlotArea.h"

// A plot area's data range and the arrangement of locked origins.
// GUI thread only.
class ZPlotAreaDataRange
{
public:
    explicit ZPlotAreaDataRange(ZPlotArea& owner);
    ZPlotAreaDataRange(const ZPlotAreaDataRange&) = delete;
    ZPlotAreaDataRange& operator=(const ZPlotAreaDataRange&) = delete;

    // Data range of the plot: the independent axis's customers' range, then
    // every render set's extents. Each output holds two values
    // (independent, dependent); they start at the largest double (minimum)
    // and its negative (maximum). True only when some render set has data.
    bool GetDataRange(double* minimum, double* maximum);
    // Both negative: the maximum becomes 0; both positive: the minimum
    // becomes 0; otherwise nothing changes.
    static void IncludeZero(double* minimum, double* maximum);
    // The position that every render set's axes take when their origins are
    // locked together: the shares are combined over the sets (the first
    // set's shares are the start), then one common code is chosen.
    static ZPlotArea::OriginPosition
    CombineOriginPositions(const QList<ZPlotArea::OriginPosition>& positions);

private:
    ZPlotArea& m_plot;
};
