/*
 * Finds the place for a label that hides the least of the curves. Place tries a fixed list of
 * candidates, with the corners first and then a grid, and adds up for each the length of curve
 * under it plus a large penalty for each label it overlaps. The cheapest wins, and the order of
 * the list settles ties. Everything passed in must be in the same coordinates.
 */
#include "Display/KNLabelPlacement.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Steps of the grid of places along each side (so 5 x 5 places).
constexpr int kSteps = 4;
// What a place over a label already placed costs beyond every curve.
constexpr double kOverLabel = 1e9;

// The part of the segment inside the rectangle (Liang-Barsky); 0 when none.
double ClippedLength(const QRectF& rect, const QLineF& segment)
{
    const double dx = segment.dx();
    const double dy = segment.dy();
    double enter = 0.0;
    double leave = 1.0;
    // Each side of the rectangle gives one p and q. For a segment from (-10, 5) to (30, 5) and a
    // rectangle 20 wide and 10 high at the origin, the left side gives enter = 0.25 and the right
    // leave = 0.75, so half of the 40 units lies inside.
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {segment.x1() - rect.left(), rect.right() - segment.x1(), segment.y1() - rect.top(),
                        rect.bottom() - segment.y1()};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this side cannot cross it: it is either wholly outside or not
        // limited by it. The test also avoids dividing by zero, even for a segment of no length.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return 0.0;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        if (enter > leave)
            return 0.0;
    }
    return (leave - enter) * segment.length();
}

// The places tried, in the order of preference.
QVector<QPointF> Places(const QSizeF& label, const QRectF& area)
{
    const double left = area.left() + KNLabelPlacement::kMargin;
    const double top = area.top() + KNLabelPlacement::kMargin;
    // The maximum keeps the range from turning negative when the label leaves no room to move.
    const double right = std::max(left, area.right() - KNLabelPlacement::kMargin - label.width());
    const double bottom = std::max(top, area.bottom() - KNLabelPlacement::kMargin - label.height());
    QVector<QPointF> places{{right, top}, {right, bottom}, {left, top}, {left, bottom}};
    for (int i = 0; i <= kSteps; ++i) {
        for (int j = kSteps; j >= 0; --j) {
            // Rows run from top to bottom and each from right to left. With left = 0 and right =
            // 200 the columns are 200, 150, 100, 50 and 0.
            const QPointF place(left + (right - left) * j / kSteps, top + (bottom - top) * i / kSteps);
            if (!places.contains(place))
                places.append(place);
        }
    }
    return places;
}

} // namespace

double KNLabelPlacement::CoveredLength(const QRectF& rect, const QVector<QPolygonF>& curves)
{
    double length = 0.0;
    for (const QPolygonF& curve : curves) {
        for (int i = 1; i < curve.size(); ++i) {
            const QLineF segment(curve[i - 1], curve[i]);
            // One NaN would make the whole sum NaN; no comparison with it holds, so the place
            // could not be chosen.
            if (std::isfinite(segment.x1()) && std::isfinite(segment.y1()) && std::isfinite(segment.x2()) &&
                std::isfinite(segment.y2()))
                length += ClippedLength(rect, segment);
        }
    }
    return length;
}

QPointF KNLabelPlacement::Place(const QSizeF& label, const QRectF& area, const QVector<QPolygonF>& curves,
                                const QVector<QRectF>& taken)
{
    // A label that does not fit with its margins goes to the area's corner without a search.
    if (label.width() + 2 * kMargin > area.width() || label.height() + 2 * kMargin > area.height())
        return area.topLeft();
    QPointF best = area.topLeft();
    double lowest = std::numeric_limits<double>::infinity();
    for (const QPointF& place : Places(label, area)) {
        // The margin keeps a curve just beside the text from touching it.
        const QRectF rect = QRectF(place, label).adjusted(-kMargin, -kMargin, kMargin, kMargin);
        double cost = CoveredLength(rect, curves);
        for (const QRectF& other : taken)
            cost += rect.intersects(other) ? kOverLabel : 0.0;
        // Strictly less, so the earlier place wins a tie; on an empty graph that is the top right
        // corner.
        if (cost < lowest) {
            lowest = cost;
            best = place;
        }
    }
    return best;
}
