#pragma once

#include <QLineF>
#include <QPointF>
#include <QRectF>

// Plane measures for hit testing of plot items. Safe on any thread.

// The rectangle shrunk to fit the bounds and moved inside them.
QRectF ClampRectInto(const QRectF& rect, const QRectF& bounds);

double SquaredDistance(const QPointF& a, const QPointF& b);

// The point of the segment closest to p into closest; true when the
// perpendicular foot falls inside the segment (a segment of length zero
// counts as inside, at its start).
bool ClosestPointOnSegment(const QPointF& p, const QLineF& segment, QPointF& closest);

double SquaredDistanceToSegment(const QPointF& p, const QLineF& segment);

// 0 when the rectangle contains p, else the squared distance to its nearest edge.
double SquaredDistanceToRect(const QRectF& rect, const QPointF& p);
