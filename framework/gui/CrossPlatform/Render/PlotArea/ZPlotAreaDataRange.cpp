// ZPlotArea: the plot's data range and the arrangement of locked origins.
#include "Render/PlotArea/ZPlotAreaDataRange.h"

#include "Plot/ZLinearAxis.h"

#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"

#include <algorithm>
#include <limits>

// The range is widened even by a set whose hasData is false, so a false result does not mean the
// outputs hold only their starting values. When nothing contributes, the minimum stays above the
// maximum, so callers must check for that before using the range. Either output may be null.
bool ZPlotAreaDataRange::GetDataRange(double* minimum, double* maximum)
{
    constexpr double kLargest = std::numeric_limits<double>::max();
    double lowX = kLargest;
    double lowY = kLargest;
    double highX = -kLargest;
    double highY = -kLargest;
    if (m_plot.m_independentAxis) {
        double low = 0.0;
        double high = 0.0;
        if (m_plot.m_independentAxis->GetCustomersDataRange(low, high)) {
            lowX = low;
            highX = high;
            if (minimum)
                minimum[0] = lowX;
            if (maximum)
                maximum[0] = highX;
        }
    }
    bool result = false;
    for (ZRenderSet* set : m_plot.m_renderSets) {
        QPointF low;
        QPointF high;
        bool hasData = false;
        if (!set->GetDataExtents(low, high, hasData))
            continue;
        lowX = std::min(lowX, low.x());
        lowY = std::min(lowY, low.y());
        highX = std::max(highX, high.x());
        highY = std::max(highY, high.y());
        if (hasData)
            result = true;
    }
    if (minimum) {
        minimum[0] = lowX;
        minimum[1] = lowY;
    }
    if (maximum) {
        maximum[0] = highX;
        maximum[1] = highY;
    }
    return result;
}

void ZPlotAreaDataRange::IncludeZero(double* minimum, double* maximum)
{
    if (!minimum || !maximum)
        return;
    // For example, 3..8 becomes 0..8 and -8..-3 becomes -8..0, while -2..5 and 0..4 stay as they
    // are.
    if (*minimum < 0.0 && *maximum < 0.0)
        *maximum = 0.0;
    else if (*minimum > 0.0 && *maximum > 0.0)
        *minimum = 0.0;
}

ZPlotArea::OriginPosition
ZPlotAreaDataRange::CombineOriginPositions(const QList<ZPlotArea::OriginPosition>& positions)
{
    ZPlotArea::OriginPosition result;
    if (positions.isEmpty())
        return result;
    // Codes 0 and 1 each narrow only their own share, so the other share can come from the first
    // position alone: two code 0 positions with shares 0.2/0.5 and 0.1/0.7 (below/above) give
    // 0.1/0.5.
    double below = positions.first().below;
    double above = positions.first().above;
    int counts[4] = {0, 0, 0, 0};
    for (const ZPlotArea::OriginPosition& position : positions) {
        // The bounds check protects the array. A code outside 0..3 still counts towards the total,
        // so none of the "all positions are of these codes" tests below can succeed with one
        // present.
        if (position.code >= 0 && position.code <= 3)
            ++counts[position.code];
        if (position.code == 0) {
            below = std::min(below, position.below);
        } else if (position.code == 1) {
            above = std::min(above, position.above);
        } else {
            below = std::max(below, position.below);
            above = std::max(above, position.above);
        }
    }
    const int total = int(positions.size());
    const bool has0 = counts[0] > 0;
    const bool has1 = counts[1] > 0;
    const bool has2 = counts[2] > 0;
    const bool has3 = counts[3] > 0;
    // The order of the tests matters: uniform lists of 0 or 1 are settled first, then the mixtures
    // that have a fixed answer, and only what is left is decided by comparing the shares.
    if (counts[0] == total) {
        result.code = 0;
    } else if (counts[1] == total) {
        result.code = 1;
    } else if (has0 && has1 && counts[0] + counts[1] == total) {
        result.code = 3;
        below = above = 1.0;
    } else if (has3 && counts[3] + counts[0] == total) {
        result.code = 3;
    } else if (has2 && counts[2] + counts[1] == total) {
        result.code = 2;
    } else if (has3 && has2) {
        result.code = 3;
        // Code 2 mixed with 0, or code 3 mixed with 1, gets this far. For example, code 0 with
        // 0.3/0.6 and code 2 with 0.5/0.8 combine to 0.5/0.8; below is not larger, so the code is
        // 2 and both shares become 1.0.
        below = above = 1.0;
    } else if (below > above) {
        result.code = 3;
        below = 1.0;
        if (has1)
            above = 1.0;
    } else {
        result.code = 2;
        above = 1.0;
        if (has0)
            below = 1.0;
    }
    result.below = below;
    result.above = above;
    return result;
}

ZPlotAreaDataRange::ZPlotAreaDataRange(ZPlotArea& owner) : m_plot(owner) {}
