#pragma once

// The one pass of ZCurveGeometry::JoinColumnRunSpaced over any source of
// pixels, for the files that instantiate it (the renderer maps its values
// inside the pass, where the mapping of one point overlaps the joining of
// the one before).

#include "Render/ZCurveGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

template <typename PointSource>
int ZCurveGeometry::JoinColumnRunSpaced(const PointSource& source, int count, double spacing,
                                        uint32_t& skipped)
{
    if (!m_columns.enabled || !m_run.open || selectedRunOpen || !hasLastPixel || count <= 0)
        return 0;
    // The device x range of the run's column: a point stays in it exactly
    // when ColumnOf names the run's column (floor(d) == c is c <= d < c + 1).
    const double left = m_columns.visibleLeft;
    const double right = m_columns.visibleRight;
    double from = -std::numeric_limits<double>::infinity();
    double to = left;
    if (m_run.column == kRightOfView) {
        from = std::max(left, right);
        to = std::numeric_limits<double>::infinity();
    } else if (m_run.column != kLeftOfView) {
        from = std::max(left, double(m_run.column));
        to = std::min(right, double(m_run.column) + 1.0);
    }
    // The run's state in locals, out of reach of the stores. The spacing
    // test branches: on noisy data it mispredicts, yet a select at every
    // point costs more, as it lengthens the chain from one kept point to the
    // next.
    double lastX = lastAcceptedPixel.x();
    double lastY = lastAcceptedPixel.y();
    QPointF lowest = m_run.lowest;
    QPointF highest = m_run.highest;
    int lowestOrder = m_run.lowestOrder;
    int highestOrder = m_run.highestOrder;
    int order = m_run.count;
    int dropped = 0;
    int k = 0;
    for (; k < count; ++k) {
        double x;
        double y;
        if (!source.Pixel(k, x, y))
            break;
        if (std::abs(x - lastX) + std::abs(y - lastY) <= spacing) {
            ++dropped;
            continue;
        }
        const double device = DeviceX(x);
        if (!(device >= from && device < to))
            break;
        if (y < lowest.y()) {
            lowest = QPointF(x, y);
            lowestOrder = order;
        }
        if (y > highest.y()) {
            highest = QPointF(x, y);
            highestOrder = order;
        }
        ++order;
        lastX = x;
        lastY = y;
    }
    skipped += uint32_t(dropped);
    if (order != m_run.count) {
        const QPointF last(lastX, lastY);
        m_run.count = order;
        m_run.lowest = lowest;
        m_run.highest = highest;
        m_run.lowestOrder = lowestOrder;
        m_run.highestOrder = highestOrder;
        m_run.last = last;
        m_run.pending = true;
        currentPixel = last;
        lastAcceptedPixel = last;
        selectedRunHasPoint = false;
    }
    return k;
}
