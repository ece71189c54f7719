/*
 * Checks the hover marker over a bare renderer of 100 by 50 pixels: a table gives the bounds
 * expected for marker states 0 to 2, and a plain test follows setting and clearing. The marker
 * keeps its state and data point in the renderer's own fields, so the second test reads them
 * there.
 */
#include "Render/TwoDimension/ZTwoDimensionDataRenderHoverMarker.h"

#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include <gtest/gtest.h>

namespace {

struct MarkerBoundsCase
{
    const char* name;
    int state;
    QPointF pointer;
    QPointF point;
    QRectF expected;
};

class HoverMarkerBoundsTest : public ::testing::TestWithParam<MarkerBoundsCase>
{
};

TEST_P(HoverMarkerBoundsTest, TheBoundsTakeInTheRingAndOnASegmentTheLine)
{
    const MarkerBoundsCase& c = GetParam();
    ZTwoDimensionDataRender renderer(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    renderer.resize(100, 50);
    ZTwoDimensionDataRenderHoverMarker marker(renderer);
    marker.Set(c.state, c.pointer, c.point);
    // The result is the renderer's rectangle grown to take in the marker. In state 0 the far
    // points (300, 300) and (200, 200) count for nothing and it stays 100 by 50.
    EXPECT_EQ(marker.BoundingRect(renderer.rect()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    States, HoverMarkerBoundsTest,
    ::testing::Values(
        MarkerBoundsCase{"NoMarker", 0, QPointF(300, 300), QPointF(200, 200), QRectF(0, 0, 100, 50)},
        MarkerBoundsCase{"RingInside", 1, QPointF(10, 10), QPointF(50, 20), QRectF(0, 0, 100, 50)},
        // Ring 5 round the point plus the pen's pixel: 94..106 by 14..26.
        MarkerBoundsCase{"RingAtTheEdge", 1, QPointF(10, 10), QPointF(100, 20), QRectF(0, 0, 106, 50)},
        // The pointer (150, 80) is outside: on a segment the line reaches it.
        MarkerBoundsCase{"Segment", 2, QPointF(150, 80), QPointF(50, 20), QRectF(0, 0, 151, 81)},
        MarkerBoundsCase{"PointerIgnoredOffASegment", 1, QPointF(150, 80), QPointF(50, 20),
                         QRectF(0, 0, 100, 50)}),
    [](const ::testing::TestParamInfo<MarkerBoundsCase>& info) { return std::string(info.param.name); });

TEST(ZTwoDimensionDataRenderHoverMarkerTest, ClearingTakesTheMarkerAwayOnlyOnce)
{
    ZTwoDimensionDataRender renderer(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ZTwoDimensionDataRenderHoverMarker marker(renderer);
    EXPECT_FALSE(marker.Clear());
    marker.Set(3, QPointF(1, 2), QPointF(3, 4));
    EXPECT_EQ(renderer.markerState, 3);
    EXPECT_EQ(renderer.markerDataPoint, QPointF(3, 4));
    EXPECT_TRUE(marker.Clear());
    EXPECT_EQ(renderer.markerState, 0);
    // The state is already 0 here, so a second Clear answers false: the return value tells the
    // caller whether a marker was really removed.
    EXPECT_FALSE(marker.Clear());
    EXPECT_EQ(ZTwoDimensionDataRenderHoverMarker::RingRect(QPointF(10, 20)), QRectF(5, 15, 10, 10));
}

} // namespace
