/*
 * Checks how a plot gathers the extents of its render sets, how a range is stretched to zero and
 * how the origin positions of several sets are combined into one. The range tests feed the plot
 * with render sets whose answers are scripted; the other two call static functions with plain
 * values. In the range arrays, index 0 is x and index 1 is y.
 */
#include "Render/PlotArea/ZPlotAreaDataRange.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A render set whose extents the test writes.
class ExtentRenderSet : public ZRenderSet
{
public:
    // The answer and the data flag are separate, so a test can have a set that answers without
    // data, or one that has data but refuses to answer.
    ExtentRenderSet(bool answers, bool hasData, QPointF low, QPointF high)
        : ZRenderSet(nullptr, nullptr), m_answers(answers), m_hasData(hasData), m_low(low), m_high(high)
    {
    }
    bool GetDataExtents(QPointF& minimum, QPointF& maximum, bool& hasData) const override
    {
        // The extents are written even when the answer is false, so a caller that ignored the
        // answer would pick them up and fail the test.
        minimum = m_low;
        maximum = m_high;
        hasData = m_hasData;
        return m_answers;
    }

private:
    bool m_answers;
    bool m_hasData;
    QPointF m_low;
    QPointF m_high;
};

TEST(PlotAreaDataRange, WithoutRenderSetsTheSeedsComeBackAndTheAnswerIsFalse)
{
    TestPlotArea plot(nullptr);
    double low[2] = {0, 0};
    double high[2] = {0, 0};
    EXPECT_FALSE(plot.GetDataRange(low, high));
    // The seeds are inverted, the lows at the largest double and the highs at its negative, so the
    // first real extent replaces them whatever its sign.
    constexpr double kLargest = std::numeric_limits<double>::max();
    EXPECT_EQ(low[0], kLargest);
    EXPECT_EQ(low[1], kLargest);
    EXPECT_EQ(high[0], -kLargest);
    EXPECT_EQ(high[1], -kLargest);
}

TEST(PlotAreaDataRange, SetsWidenTheRangeButOnlyDataMakeItTrue)
{
    TestPlotArea plot(nullptr);
    plot.AddRenderSet(new ExtentRenderSet(true, false, QPointF(-1, 2), QPointF(3, 4)));
    // This set refuses to answer, so its extents from -100 to 100 must not widen the range, nor
    // may its data flag count.
    plot.AddRenderSet(new ExtentRenderSet(false, true, QPointF(-100, -100), QPointF(100, 100)));
    // Left unset on purpose, as the call seeds the arrays itself.
    double low[2];
    double high[2];
    EXPECT_FALSE(plot.GetDataRange(low, high));
    EXPECT_EQ(low[0], -1.0);
    EXPECT_EQ(high[1], 4.0);

    plot.AddRenderSet(new ExtentRenderSet(true, true, QPointF(0, -5), QPointF(7, 1)));
    EXPECT_TRUE(plot.GetDataRange(low, high));
    // The third set spans x 0 to 7 and y -5 to 1. Joined with -1 to 3 and 2 to 4, that gives x -1
    // to 7 and y -5 to 4.
    EXPECT_EQ(low[0], -1.0);
    EXPECT_EQ(low[1], -5.0);
    EXPECT_EQ(high[0], 7.0);
    EXPECT_EQ(high[1], 4.0);
}

TEST(PlotAreaDataRange, IncludeZeroStretchesOneSidedRangesToZero)
{
    struct Case
    {
        double low;
        double high;
        double expectedLow;
        double expectedHigh;
    };
    // A range below zero gets 0 as its high end and one above zero gets 0 as its low end. Ranges
    // that touch or span zero stay as they are.
    for (const Case& c : {Case{-5, -1, -5, 0}, Case{2, 9, 0, 9}, Case{-1, 4, -1, 4}, Case{0, 3, 0, 3}}) {
        double low = c.low;
        double high = c.high;
        ZPlotArea::IncludeZero(&low, &high);
        EXPECT_EQ(low, c.expectedLow) << c.low << " " << c.high;
        EXPECT_EQ(high, c.expectedHigh) << c.low << " " << c.high;
    }
    // Null pointers are accepted and nothing happens.
    ZPlotArea::IncludeZero(nullptr, nullptr);
}

struct OriginCase
{
    // Becomes part of the test's name, so it has to be unique and made of characters GoogleTest
    // allows there.
    const char* name;
    // One entry for each render set: a code for where its data lie relative to the origin, then
    // the shares below and above it.
    QList<ZPlotArea::OriginPosition> positions;
    ZPlotArea::OriginPosition expected;
};

class PlotAreaOriginArrangement : public ::testing::TestWithParam<OriginCase>
{
};

TEST_P(PlotAreaOriginArrangement, CommonCodeAndSharesFollowTheDecisionTable)
{
    const ZPlotArea::OriginPosition result = ZPlotAreaDataRange::CombineOriginPositions(GetParam().positions);
    EXPECT_EQ(result.code, GetParam().expected.code);
    EXPECT_DOUBLE_EQ(result.below, GetParam().expected.below);
    EXPECT_DOUBLE_EQ(result.above, GetParam().expected.above);
}

// Code 0 is above, 1 below, and 3 and 2 are the two kinds of across. Sets that are all above keep
// the smaller of each share: .3 and .2 give .2, .7 and .8 give .7. Sets all across with code 3
// take the larger: .2 and .5 give .5, .8 and .5 give .8. Above joined with below gives code 3 with
// both shares at 1, and an empty list gives zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlotAreaOriginArrangement,
    ::testing::Values(
        OriginCase{"AllAboveKeepTheSmallestShareBelow", {{0, .3, .7}, {0, .2, .8}}, {0, .2, .7}},
        OriginCase{"AllBelowKeepTheSmallestShareAbove", {{1, .6, .4}, {1, .7, .3}}, {1, .6, .3}},
        OriginCase{"AboveAndBelowSpanBoth", {{0, .3, .7}, {1, .6, .4}}, {3, 1, 1}},
        OriginCase{"AllAcrossTakeTheLargestShares", {{3, .2, .8}, {3, .5, .5}}, {3, .5, .8}},
        OriginCase{"AcrossAndAbove", {{3, .2, .8}, {0, .1, .9}}, {3, .1, .8}},
        OriginCase{"OneAcrossTheOtherWay", {{2, .4, .6}}, {2, .4, .6}},
        OriginCase{"AcrossTheOtherWayAndBelow", {{2, .4, .6}, {1, .7, .3}}, {2, .4, .3}},
        OriginCase{"BothAcrossKindsSpanBoth", {{3, .2, .8}, {2, .6, .4}}, {3, 1, 1}},
        OriginCase{"MixedWithMoreBelowLeansDown", {{2, .6, .4}, {0, .5, .5}}, {3, 1, .4}},
        OriginCase{"MixedWithMoreBelowAndABelowSet", {{3, .2, .8}, {1, .9, .1}, {2, .3, .3}}, {3, 1, 1}},
        OriginCase{"MixedWithMoreAboveAndAnAboveSet", {{2, .3, .7}, {0, .5, .5}}, {2, 1, 1}},
        OriginCase{"AnUnknownCodeCountsForNothing", {{2, .3, .7}, {9, .1, .2}}, {2, .3, 1}},
        OriginCase{"NoSetsGiveTheDefault", {}, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<OriginCase>& info) { return std::string(info.param.name); });

} // namespace
