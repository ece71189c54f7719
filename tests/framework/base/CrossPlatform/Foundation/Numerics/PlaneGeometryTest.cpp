/*
 * Checks plane geometry helpers on Qt points, lines and rectangles with small coordinates whose
 * answers can be worked out by hand. The tables cover feet inside a segment and past its ends,
 * segments shrunk to a point, and rectangles that stick out of their bounds or exceed them.
 */
#include "Foundation/Numerics/PlaneGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(ClosestPointOnSegment, ClampsToTheEndsAndSaysWhetherTheFootIsInside)
{
    struct Case
    {
        QPointF p;
        QLineF segment;
        QPointF expected;
        bool inside;
    } cases[] = {
        {{5, 1}, {0, 0, 10, 0}, {5, 0}, true},
        {{-3, 1}, {0, 0, 10, 0}, {0, 0}, false},
        {{12, 1}, {0, 0, 10, 0}, {10, 0}, false},
        {{10, 5}, {0, 0, 10, 0}, {10, 0}, false}, // the far end itself counts as outside
        {{7, 7}, {2, 3, 2, 3}, {2, 3}, true},     // both ends coincide
        {{0, 2}, {-2, -2, 2, 2}, {1, 1}, true},
        {{0, 2}, {-1, -1, 1, 1}, {1, 1}, false},
    };
    for (const Case& c : cases) {
        // Starts far from every expected point, so a call that returns false without writing the
        // clamped end fails the coordinate checks below.
        QPointF closest(-99, -99);
        EXPECT_EQ(ClosestPointOnSegment(c.p, c.segment, closest), c.inside) << c.p.x() << "," << c.p.y();
        EXPECT_DOUBLE_EQ(closest.x(), c.expected.x());
        EXPECT_DOUBLE_EQ(closest.y(), c.expected.y());
    }
}

TEST(SquaredDistance, ToPointsSegmentsAndRectangles)
{
    EXPECT_DOUBLE_EQ(SquaredDistance({1, 2}, {4, 6}), 25.0);
    EXPECT_DOUBLE_EQ(SquaredDistanceToSegment({5, 3}, QLineF(0, 0, 10, 0)), 9.0);
    // The foot falls past the end, so the distance runs to (10, 0): 3 squared plus 4 squared.
    EXPECT_DOUBLE_EQ(SquaredDistanceToSegment({13, 4}, QLineF(0, 0, 10, 0)), 25.0);
    EXPECT_DOUBLE_EQ(SquaredDistanceToSegment({-1, 0}, QLineF(2, 2, 2, 2)), 13.0);

    const QRectF rect(0, 0, 10, 10);
    struct Case
    {
        QPointF p;
        double expected;
    } cases[] = {{{5, 5}, 0.0}, {{13, 5}, 9.0}, {{5, -2}, 4.0}, {{-3, 14}, 25.0}, {{0, 0}, 0.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(SquaredDistanceToRect(rect, c.p), c.expected) << c.p.x() << "," << c.p.y();
}

TEST(ClampRectInto, ShrinksThenMovesInsideTheBounds)
{
    struct Case
    {
        QRectF rect;
        // Size is cut before position: {5, -4, 30, 30} becomes 10 by 10, which then fits only at
        // (0, 0). A rectangle that already fits in size just moves, as x 8 with width 5 goes to 5.
        QRectF expected;
    } cases[] = {
        {{-3, 2, 20, 5}, {0, 2, 10, 5}}, {{8, 0, 5, 5}, {5, 0, 5, 5}},      {{2, 9, 3, 4}, {2, 6, 3, 4}},
        {{1, 1, 2, 2}, {1, 1, 2, 2}},    {{5, -4, 30, 30}, {0, 0, 10, 10}},
    };
    const QRectF bounds(0, 0, 10, 10);
    for (const Case& c : cases)
        EXPECT_EQ(ClampRectInto(c.rect, bounds), c.expected)
            << c.rect.x() << "," << c.rect.y() << " " << c.rect.width() << "x" << c.rect.height();
}

} // namespace
