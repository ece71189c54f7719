/*
 * Fits rectangles into bounds and measures squared distances from a point to points, segments and
 * rectangles. The segment functions share one path: project the point to a position along the
 * segment, limit that position to 0 to 1, then turn it back into a point. The rectangle distance
 * is built from the segment distance of its edges.
 */
#include "Foundation/Numerics/PlaneGeometry.h"

#include <cmath>

namespace {

// Segments shorter than this (squared) are treated as a point.
const double kDegenerateLength = 1.1125369292536007e-307;

// Position of p's perpendicular foot along the segment, 0 at its start and 1
// at its end, in single precision as our plots have always measured it.
float ProjectOntoSegment(const QPointF& p, const QLineF& s)
{
    const double dx = s.x2() - s.x1();
    const double dy = s.y2() - s.y1();
    const double lengthSquared = dx * dx + dy * dy;
    // Leaves before the division by a length of about zero; position 0 makes the callers use the
    // segment's start.
    if (std::fabs(lengthSquared) <= kDegenerateLength)
        return 0.0f;
    // For the segment (0,0) to (10,0) and p = (3,4) this gives 30 / 100 = 0.3.
    return static_cast<float>(-((s.y1() - p.y()) * dy + (s.x1() - p.x()) * dx) / lengthSquared);
}

QPointF PointAt(const QLineF& s, double t)
{
    return QPointF(s.x1() + t * (s.x2() - s.x1()), s.y1() + t * (s.y2() - s.y1()));
}

} // namespace

QRectF ClampRectInto(const QRectF& rect, const QRectF& bounds)
{
    QRectF result = rect;
    // The size is cut before any move, since a move keeps the size. With bounds from 0 to 10, a
    // rectangle from 5 to 25 first becomes 5 to 15, and the right-edge test then moves it to 0 to
    // 10.
    if (rect.width() > bounds.width())
        result.setWidth(bounds.width());
    if (rect.height() > bounds.height())
        result.setHeight(bounds.height());
    if (rect.left() < bounds.left())
        result.moveLeft(bounds.left());
    if (rect.top() < bounds.top())
        result.moveTop(bounds.top());
    if (rect.bottom() > bounds.bottom())
        result.moveBottom(bounds.bottom());
    if (rect.right() > bounds.right())
        result.moveRight(bounds.right());
    return result;
}

double SquaredDistance(const QPointF& a, const QPointF& b)
{
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

bool ClosestPointOnSegment(const QPointF& p, const QLineF& segment, QPointF& closest)
{
    float t = ProjectOntoSegment(p, segment);
    bool inside = true;
    if (t < 0.0f) {
        t = 0.0f;
        // A foot exactly at the start counts as inside, one exactly at the end does not.
        inside = false;
    } else if (t >= 1.0f) {
        t = 1.0f;
        inside = false;
    }
    closest = PointAt(segment, t);
    return inside;
}

double SquaredDistanceToSegment(const QPointF& p, const QLineF& segment)
{
    float t = ProjectOntoSegment(p, segment);
    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    return SquaredDistance(p, PointAt(segment, t));
}

double SquaredDistanceToRect(const QRectF& rect, const QPointF& p)
{
    if (rect.contains(p))
        return 0.0;
    // The corners go around the rectangle, so each neighbouring pair is an edge and the modulo
    // closes the last one.
    const QPointF corners[] = {rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()};
    double best = SquaredDistanceToSegment(p, QLineF(corners[0], corners[1]));
    for (int i = 1; i < 4; ++i)
        best = std::min(best, SquaredDistanceToSegment(p, QLineF(corners[i], corners[(i + 1) % 4])));
    return best;
}
