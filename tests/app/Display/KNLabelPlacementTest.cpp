/*
 * Pins down where a label is placed among curves, and how the length of curve lying inside a
 * rectangle is measured. Both tests walk a table of named cases and compare within 1e-9, with a
 * scoped trace naming the case that failed. The placement cases share one 400 by 300 area and give
 * most expected points in terms of the margin constant, not as fixed numbers.
 */
#include "Display/KNLabelPlacement.h"

#include <QtNumeric>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace {

const QRectF kArea(0, 0, 400, 300);
const QSizeF kLabel(100, 60);

QPolygonF Curve(std::initializer_list<QPointF> points)
{
    return QPolygonF(QVector<QPointF>(points));
}

QPolygonF Line(QPointF from, QPointF to)
{
    return Curve({from, to});
}

} // namespace

// The label goes where it covers the least of the curves: the top right
// when it is free, another corner or a place between when a curve crosses
// there, never over another label, and at the top left of an area too small
// to hold it.
TEST(KNLabelPlacement, TheLabelTakesTheFirstPlaceThatCoversTheLeastCurve)
{
    const double m = KNLabelPlacement::kMargin;
    const struct
    {
        const char* name;
        QSizeF label;
        QVector<QPolygonF> curves;
        QVector<QRectF> taken;
        // The label's top left corner. At the right, x is the width 400 less the margin and the
        // label's own 100. The row below the top is a quarter of the way from the top place to the
        // bottom one, hence the division by 4.
        QPointF expected;
    } cases[] = {
        {"nothing drawn: top right", kLabel, {}, {}, {400 - m - 100, m}},
        {"a rising line leaves the top right: bottom right",
         kLabel,
         {Line({0, 300}, {400, 0})},
         {},
         {400 - m - 100, 300 - m - 60}},
        {"a flat line along the top: bottom right",
         kLabel,
         {Line({0, 20}, {400, 20})},
         {},
         {400 - m - 100, 300 - m - 60}},
        {"the top right taken by a label: bottom right",
         kLabel,
         {},
         {QRectF(290, 0, 110, 80)},
         {400 - m - 100, 300 - m - 60}},
        {"lines along both the top and the bottom: the next row down, at the right",
         kLabel,
         {Line({0, 20}, {400, 20}), Line({0, 280}, {400, 280})},
         {},
         {400 - m - 100, m + (300 - 2 * m - 60) / 4}},
        {"too small an area", QSizeF(500, 60), {Line({0, 20}, {400, 20})}, {}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPointF place = KNLabelPlacement::Place(c.label, kArea, c.curves, c.taken);
        EXPECT_NEAR(place.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(place.y(), c.expected.y(), 1e-9);
    }
}

TEST(KNLabelPlacement, CoveredLengthIsThePartOfEachSegmentInsideTheRectangle)
{
    // Spans 10 to 30 on both axes. The polyline in and out runs inside from x 10 to 15, then from
    // y 15 to 30, giving 5 + 15. Both segments that touch the infinite point count as nothing.
    const QRectF rect(10, 10, 20, 20);
    const struct
    {
        const char* name;
        QVector<QPolygonF> curves;
        double length;
    } cases[] = {
        {"across", {Line({0, 20}, {40, 20})}, 20.0},
        {"starting inside", {Line({20, 20}, {40, 20})}, 10.0},
        {"a diagonal through the corners", {Line({0, 0}, {40, 40})}, 20.0 * std::sqrt(2.0)},
        {"beside it", {Line({0, 5}, {40, 5})}, 0.0},
        {"two segments, both beside it", {Curve({{0, 0}, {5, 0}, {5, 40}})}, 0.0},
        {"a polyline in and out", {Curve({{0, 15}, {15, 15}, {15, 50}})}, 5.0 + 15.0},
        {"a point that is no number", {Curve({{0, 20}, {qInf(), 20}, {40, 20}})}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(KNLabelPlacement::CoveredLength(rect, c.curves), c.length, 1e-9);
    }
}
