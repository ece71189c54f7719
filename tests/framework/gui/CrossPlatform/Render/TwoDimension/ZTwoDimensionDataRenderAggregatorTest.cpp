/*
 * Checks how a ZTwoDimensionDataRenderAggregator turns the answers of several renderers into a
 * single report to its owner, for data ranges and for the nearest point. Each renderer sits on a
 * fake bundle that answers at once, later or never; the aggregator holds its report back until
 * every renderer asked has answered or dropped out. DeliverLaterAnswers releases the postponed
 * answers, while RaiseStatistics and RaiseNearest send one by hand, which gives the tests control
 * of the order. The owner records reports in ranges and nearest, and bundles and renderers are
 * numbered in the order of the Add calls.
 */
#include "AggregatorTestSupport.h"
#include "NonFiniteValues.h"
#include "Plot/ZLinearAxis.h"
#include "Render/TwoDimension/ZManagedDataRenderer.h"

#include <QGraphicsSceneHoverEvent>
#include <climits>
#include <gtest/gtest.h>
#include <limits>

namespace {

using Answer = FakeRendererDataBundle::Answer;

// One row of the normalisation table: the ends a renderer's data gives, followed by the ends the
// owner must be told.
struct RangeCase
{
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits or underscores, as GoogleTest requires.
    const char* name;
    double xMin, xMax, yMin, yMax;
    double wantXMin, wantXMax, wantYMin, wantYMax;
};

class RendererRangeNormalisationTest : public ::testing::TestWithParam<RangeCase>
{
};

// The largest double is finite, so a check for infinity alone would let it through as a real end;
// it needs a row of its own.
const double kMax = std::numeric_limits<double>::max();

} // namespace

// With a single renderer in the fleet the combined range is just that renderer's own, so the
// numbers show the normalisation without any merging.
TEST_P(RendererRangeNormalisationTest, UnusableEndsAreMadeIntoARange)
{
    const RangeCase& c = GetParam();
    RecordingAggregatorOwner owner;
    RendererFleet fleet(&owner);
    fleet.Add(c.xMin, c.xMax, c.yMin, c.yMax);
    fleet.aggregator->RequestDataRanges(1);
    ASSERT_EQ(owner.ranges.size(), 1u);
    const auto& r = owner.ranges[0];
    ASSERT_EQ(r.independent.size(), 2);
    ASSERT_EQ(r.dependent.size(), 2);
    EXPECT_EQ(Value(r.independent, 0), c.wantXMin);
    EXPECT_EQ(Value(r.independent, 1), c.wantXMax);
    EXPECT_EQ(Value(r.dependent, 0), c.wantYMin);
    EXPECT_EQ(Value(r.dependent, 1), c.wantYMax);
    // The code given with the request comes back in the report, which lets an owner match the two.
    EXPECT_EQ(r.code, 1);
}

// If the maximum is not clearly above the minimum, it is replaced by the minimum plus 10: 3 and 3
// give 3 to 13, 6 and -6 give 6 to 16, and a gap of 1e-12 counts as none. Ends that are infinite
// or the largest double are dropped for a fixed range, -1 to 9 for the independent data and -10 to
// 0 for the dependent.
INSTANTIATE_TEST_SUITE_P(
    Cases, RendererRangeNormalisationTest,
    ::testing::Values(RangeCase{"Ordinary", 0, 5, -1, 2, 0, 5, -1, 2},
                      RangeCase{"OneValue", 3, 3, 3, 3, 3, 13, 3, 13},
                      RangeCase{"CloserThanTheTolerance", 1, 1 + 1e-12, 2, 2, 1, 11, 2, 12},
                      RangeCase{"MaximumBelowMinimum", 4, 1, 6, -6, 4, 14, 6, 16},
                      RangeCase{"BothEndsInfinite", -kInf, kInf, -kInf, kInf, -1, 9, -10, 0},
                      RangeCase{"BothEndsLargestDouble", -kMax, kMax, kMax, -kMax, -1, 9, -10, 0}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

// The union takes the lowest minimum and the highest maximum, each from whichever renderer has it:
// 0 to 5 with 2 to 8 gives 0 to 8, and 10 to 20 with -4 to 12 gives -4 to 20.
TEST(ZTwoDimensionDataRenderAggregatorTest, ShownRenderersCombineIntoOneRange)
{
    RecordingAggregatorOwner owner;
    RendererFleet fleet(&owner);
    EXPECT_EQ(owner.registrations, 1);
    fleet.Add(0, 5, 10, 20);
    fleet.Add(2, 8, -4, 12);
    fleet.aggregator->RequestDataRanges(7);
    ASSERT_EQ(owner.ranges.size(), 1u);
    EXPECT_EQ(Value(owner.ranges[0].independent, 0), 0.0);
    EXPECT_EQ(Value(owner.ranges[0].independent, 1), 8.0);
    EXPECT_EQ(Value(owner.ranges[0].dependent, 0), -4.0);
    EXPECT_EQ(Value(owner.ranges[0].dependent, 1), 20.0);
    EXPECT_EQ(owner.ranges[0].independent.at(0).GetUnit(), 0);
    EXPECT_EQ(owner.ranges[0].code, 7);
}

TEST(ZTwoDimensionDataRenderAggregatorTest, DeferredStatisticsReportOnceAfterEveryInputAnswered)
{
    RecordingAggregatorOwner owner;
    RendererFleet fleet(&owner);
    fleet.Add(0, 5, 0, 1);
    fleet.Add(2, 8, 0, 1);
    // The two kinds of delay separate the steps: the first bundle answers when deliveries are run,
    // the second stays silent until the test raises its inputs.
    fleet.Bundle(0).statisticsAnswer = Answer::Later;
    fleet.Bundle(1).statisticsAnswer = Answer::Never;
    fleet.aggregator->RequestDataRanges(1);
    EXPECT_TRUE(owner.ranges.empty());

    DeliverLaterAnswers();
    EXPECT_TRUE(owner.ranges.empty()) << "the second renderer has not answered";

    // The second renderer's inputs answer one by one; the first alone is not enough.
    fleet.Bundle(1).RaiseStatistics(0);
    EXPECT_TRUE(owner.ranges.empty());
    // A renderer counts as answered once both of its inputs have reported, so this second one
    // completes the request, and the report goes out from within the call.
    fleet.Bundle(1).RaiseStatistics(1);
    ASSERT_EQ(owner.ranges.size(), 1u);
    EXPECT_EQ(Value(owner.ranges[0].independent, 0), 0.0);
    EXPECT_EQ(Value(owner.ranges[0].independent, 1), 8.0);

    // Answers that come twice are not reported again.
    fleet.Bundle(1).RaiseStatistics(1);
    fleet.Bundle(0).RaiseStatistics(0);
    fleet.Bundle(0).RaiseStatistics(1);
    DeliverLaterAnswers();
    EXPECT_EQ(owner.ranges.size(), 1u);
}

TEST(ZTwoDimensionDataRenderAggregatorTest, AnEmptyRunAnsweringStillLiveFinishesTheRequest)
{
    RecordingAggregatorOwner owner;
    RendererFleet fleet(&owner);
    fleet.Add(1, 2, 3, 4);
    ZTwoDimensionDataRender* empty = fleet.Add(0, 0, 0, 0);
    (void)empty;
    FakeRendererDataBundle& bundle = fleet.Bundle(1);
    bundle.statisticsAnswer = Answer::Never;
    fleet.aggregator->RequestDataRanges(1);
    EXPECT_TRUE(owner.ranges.empty());

    // A run without data: still filling, nothing valid.
    for (int input = 0; input < 2; ++input) {
        // A default result with just the live flag set stands for a run that may still grow.
        // Waiting for it to be complete could hold the request open for ever, so the answer has to
        // count as it is.
        bundle.ranges[input] = ZDataStatsResult();
        bundle.ranges[input].live1 = true;
        bundle.RaiseStatistics(input);
    }
    ASSERT_EQ(owner.ranges.size(), 1u);
    // The range is that of the first renderer alone; the empty run has released the request
    // without adding anything to it.
    EXPECT_EQ(Value(owner.ranges[0].independent, 0), 1.0);
    EXPECT_EQ(Value(owner.ranges[0].independent, 1), 2.0);
}

TEST(ZTwoDimensionDataRenderAggregatorTest, HiddenRendererCountsAsAnswered)
{
    RecordingAggregatorOwner owner;
    RendererFleet fleet(&owner);
    fleet.Add(0, 5, 0, 5);
    ZTwoDimensionDataRender* hidden = fleet.Add(-100, 100, -100, 100);
    // Were the hidden renderer asked and waited for, no report would ever come. Were its range
    // counted, the result would be -100 to 100 instead of 0 to 5.
    fleet.Bundle(1).statisticsAnswer = Answer::Never;
    // Hidden without telling the aggregator: its record is still active.
    hidden->showRenderer = false;
    ASSERT_EQ(fleet.aggregator->GetActiveRecordCount(), 2);
    fleet.aggregator->RequestDataRanges(1);
    ASSERT_EQ(owner.ranges.size(), 1u);
    EXPECT_EQ(Value(owner.ranges[0].independent, 0), 0.0);
    EXPECT_EQ(Value(owner.ranges[0].independent, 1), 5.0);
}

// Runs twice, once deleting the renderer and once its bundle, each time with a range request and a
// nearest search open together.
TEST(ZTwoDimensionDataRenderAggregatorTest, RendererOrBundleGoneWhileWaitingCountsAsAnswered)
{
    for (bool deleteBundle : {false, true}) {
        RecordingAggregatorOwner owner;
        RendererFleet fleet(&owner);
        fleet.Add(0, 5, 0, 5);
        fleet.Add(-100, 100, -100, 100);
        // Postponed rather than silent, so that answers are already scheduled at the moment their
        // source is destroyed.
        fleet.Bundle(1).statisticsAnswer = Answer::Later;
        fleet.Bundle(1).nearestAnswer = Answer::Later;
        fleet.aggregator->RequestDataRanges(1);
        fleet.aggregator->FindNearestPointAt(QPointF(1, 1), nullptr);
        EXPECT_TRUE(owner.ranges.empty());
        // The deletion itself has to finish both requests: no answers are delivered between it and
        // the checks that follow.
        if (deleteBundle)
            fleet.bundles[1].reset();
        else
            fleet.renderers[1].reset();
        ASSERT_EQ(owner.ranges.size(), 1u) << deleteBundle;
        EXPECT_EQ(Value(owner.ranges[0].independent, 1), 5.0);
        EXPECT_EQ(owner.nearest.size(), 1u);
        // The answers scheduled before must not arrive anywhere.
        DeliverLaterAnswers();
        EXPECT_EQ(owner.ranges.size(), 1u);
        EXPECT_EQ(owner.nearest.size(), 1u);
    }
}

// With nobody to wait for, both kinds of request must still produce a report, or an owner would
// wait in vain. The range lists are then empty and the nearest renderer is null.
TEST(ZTwoDimensionDataRenderAggregatorTest, RequestWithoutRecordsReportsAtOnce)
{
    RecordingAggregatorOwner owner;
    RendererFleet fleet(&owner);
    fleet.aggregator->RequestDataRanges(3);
    ASSERT_EQ(owner.ranges.size(), 1u);
    EXPECT_TRUE(owner.ranges[0].independent.isEmpty());
    fleet.aggregator->FindNearestPointAt(QPointF(2, 2), nullptr);
    ASSERT_EQ(owner.nearest.size(), 1u);
    EXPECT_EQ(owner.nearest[0].renderer, nullptr);

    // A renderer without a bundle is never managed.
    fleet.renderers.push_back(std::make_unique<ZTwoDimensionDataRender>(nullptr, nullptr, nullptr, nullptr,
                                                                        nullptr, fleet.aggregator.get()));
    // The constructor was given the aggregator but a null bundle, so no record came into being.
    EXPECT_EQ(fleet.aggregator->GetActiveRecordCount(), 0);
}

TEST(ZTwoDimensionDataRenderAggregatorTest, WithoutAnOwnerNothingIsReported)
{
    RendererFleet fleet(nullptr);
    fleet.Add(0, 5, 0, 5);
    fleet.aggregator->RequestDataRanges(1);
    // The ranges are still combined without an owner, and can be read from the aggregator
    // directly.
    EXPECT_EQ(Value(fleet.aggregator->GetCombinedIndependentRange(), 1), 5.0);
}

// Distance is the sum of the horizontal and vertical parts, and without axes values count as
// pixels. The points give 12 + 0, 0 + 12 and 30 + 30, so the first two tie at 12 and the one that
// answered first is kept.
TEST(ZTwoDimensionDataRenderAggregatorTest, EqualNearestDistancesKeepTheFirstAnswer)
{
    RecordingAggregatorOwner owner;
    RendererFleet fleet(&owner);
    ZTwoDimensionDataRender* first = fleet.Add(0, 1, 0, 1);
    fleet.Add(0, 1, 0, 1);
    fleet.Add(0, 1, 0, 1);
    fleet.Bundle(0).SetPoints({{12, 0}, {50, 50}});
    fleet.Bundle(1).SetPoints({{0, 12}});
    fleet.Bundle(2).SetPoints({{30, 30}});
    fleet.aggregator->FindNearestPointAt(QPointF(0, 0), nullptr);
    ASSERT_EQ(owner.nearest.size(), 1u);
    EXPECT_EQ(owner.nearest[0].renderer, first);
    EXPECT_EQ(owner.nearest[0].distance, 12);
    EXPECT_EQ(owner.nearest[0].answer.PointIndex, 0);
    EXPECT_EQ(owner.nearest[0].answer.ValueX, 12.0);
}

TEST(ZTwoDimensionDataRenderAggregatorTest, LaterNearestAnswersReportOnceWithTheClosest)
{
    RecordingAggregatorOwner owner;
    RendererFleet fleet(&owner);
    fleet.Add(0, 1, 0, 1);
    ZTwoDimensionDataRender* closer = fleet.Add(0, 1, 0, 1);
    fleet.Bundle(0).SetPoints({{10, 10}});
    fleet.Bundle(1).SetPoints({{4, 5}});
    // The farther point, at 10 + 10 = 20, answers at once and the closer one, at 4 + 5 = 9, comes
    // later. A report sent on the first answer would therefore name the wrong renderer.
    fleet.Bundle(0).nearestAnswer = Answer::AtOnce;
    fleet.Bundle(1).nearestAnswer = Answer::Later;
    fleet.aggregator->FindNearestPointAt(QPointF(0.4, -0.4), nullptr);
    EXPECT_TRUE(owner.nearest.empty());
    DeliverLaterAnswers();
    ASSERT_EQ(owner.nearest.size(), 1u);
    EXPECT_EQ(owner.nearest[0].renderer, closer);
    EXPECT_EQ(owner.nearest[0].distance, 9);
    // The position went to whole pixels before the search.
    EXPECT_EQ(fleet.Bundle(1).lastQuery, QPointF(0, 0));
}

TEST(ZTwoDimensionDataRenderAggregatorTest, SearchLimitedToOneRendererFinishesOnItsAnswer)
{
    RecordingAggregatorOwner owner;
    RendererFleet fleet(&owner);
    fleet.Add(0, 1, 0, 1);
    ZTwoDimensionDataRender* asked = fleet.Add(0, 1, 0, 1);
    fleet.Add(0, 1, 0, 1);
    // The points lie at distances 0, 1 and 2 from the origin. The first renderer would win an open
    // search, so a reported distance of 1 proves that the limit to the asked one holds.
    for (int i = 0; i < 3; ++i) {
        fleet.Bundle(i).SetPoints({{double(i), 0}});
        fleet.Bundle(i).nearestAnswer = Answer::Never;
    }
    fleet.aggregator->FindNearestPointAt(QPointF(0, 0), asked);
    EXPECT_EQ(fleet.Bundle(0).searches, 0);
    EXPECT_EQ(fleet.Bundle(2).searches, 0);
    EXPECT_TRUE(owner.nearest.empty());
    fleet.Bundle(1).RaiseNearest();
    ASSERT_EQ(owner.nearest.size(), 1u);
    EXPECT_EQ(owner.nearest[0].renderer, asked);
    EXPECT_EQ(owner.nearest[0].distance, 1);
}

TEST(ZTwoDimensionDataRenderAggregatorTest, HoverSearchStartsAtTheEventsScenePosition)
{
    RecordingAggregatorOwner owner;
    RendererFleet fleet(&owner);
    fleet.Add(0, 1, 0, 1);
    fleet.renderers[0]->setPos(100, 50);
    fleet.Bundle(0).SetPoints({{3, 4}});
    QGraphicsSceneHoverEvent event(QEvent::GraphicsSceneHoverMove);
    event.setScenePos(QPointF(103.5, 50));
    fleet.aggregator->FindNearestPoint(&event);
    // The scene position less the renderer's own, 103.5 - 100, gives 3.5. Unlike in
    // FindNearestPointAt, the fraction survives, and the distance 0.5 + 4 = 4.5 is reported as 4.
    EXPECT_EQ(fleet.Bundle(0).lastQuery, QPointF(3.5, 0));
    ASSERT_EQ(owner.nearest.size(), 1u);
    EXPECT_EQ(owner.nearest[0].distance, 4);
}

// The two parts add up to 6.8e38, beyond both float and int, and converting such a number to int
// is undefined in C++. The distance has to be capped at INT_MAX first.
TEST(ZTwoDimensionDataRenderAggregatorTest, FarAwayPointsGiveTheLargestDistanceWithoutOverflow)
{
    RecordingAggregatorOwner owner;
    RendererFleet fleet(&owner);
    fleet.Add(0, 1, 0, 1);
    fleet.Add(0, 1, 0, 1);
    fleet.Bundle(0).SetPoints({{3.4e38, -3.4e38}});
    fleet.Bundle(1).SetPoints({{-3.4e38, 3.4e38}});
    fleet.aggregator->FindNearestPointAt(QPointF(0, 0), nullptr);
    ASSERT_EQ(owner.nearest.size(), 1u);
    EXPECT_EQ(owner.nearest[0].distance, INT_MAX);
    // Both renderers tie at the cap, and the first is still named: a distance of INT_MAX counts as
    // a find and must not be mistaken for no answer.
    EXPECT_EQ(owner.nearest[0].renderer, fleet.renderers[0].get());
}

TEST(ZTwoDimensionDataRenderAggregatorTest, HidingParksTheRecordAndShowingReusesIt)
{
    RecordingAggregatorOwner owner;
    RendererFleet fleet(&owner);
    ZTwoDimensionDataRender* renderer = fleet.Add(0, 1, 0, 1);
    // The pointer is kept to show later that showing the renderer again brings back this very
    // record and not a new one.
    ZManagedDataRenderer* record = fleet.aggregator->FindRecord(renderer);
    ASSERT_NE(record, nullptr);

    renderer->SetShowRenderer(false);
    EXPECT_FALSE(renderer->isVisible());
    EXPECT_EQ(fleet.aggregator->GetActiveRecordCount(), 0);
    EXPECT_EQ(fleet.aggregator->GetParkedRecordCount(), 1);
    renderer->SetShowRenderer(true);
    EXPECT_TRUE(renderer->isVisible());
    EXPECT_EQ(fleet.aggregator->GetActiveRecordCount(), 1);
    EXPECT_EQ(fleet.aggregator->GetParkedRecordCount(), 0);
    EXPECT_EQ(fleet.aggregator->FindRecord(renderer), record);
    // Shown twice still one record.
    fleet.aggregator->AddRenderer(renderer);
    EXPECT_EQ(fleet.aggregator->GetActiveRecordCount(), 1);

    // A renderer hidden while the request waits for it lets the request finish.
    fleet.Add(5, 6, 5, 6);
    fleet.Bundle(1).statisticsAnswer = Answer::Never;
    fleet.aggregator->RequestDataRanges(1);
    EXPECT_TRUE(owner.ranges.empty());
    // SetShowRenderer tells the aggregator, so the open request finishes inside this call. The
    // hidden renderer's 5 to 6 is left out, and the upper end stays 1.
    fleet.renderers[1]->SetShowRenderer(false);
    ASSERT_EQ(owner.ranges.size(), 1u);
    EXPECT_EQ(Value(owner.ranges[0].independent, 1), 1.0);
}

// One renderer has an active record and the other a parked one when the aggregator goes. Both must
// lose their pointer to it, since they live on and would otherwise call into a deleted object.
TEST(ZTwoDimensionDataRenderAggregatorTest, AggregatorGoingFirstUnlinksItsRenderers)
{
    RecordingAggregatorOwner owner;
    auto fleet = std::make_unique<RendererFleet>(&owner);
    ZTwoDimensionDataRender* shown = fleet->Add(0, 1, 0, 1);
    ZTwoDimensionDataRender* hidden = fleet->Add(0, 1, 0, 1);
    hidden->SetShowRenderer(false);
    fleet->aggregator.reset();
    EXPECT_EQ(owner.unregistrations, 1);
    EXPECT_EQ(shown->GetAggregator(), nullptr);
    EXPECT_EQ(hidden->GetAggregator(), nullptr);
    // Showing and deleting the renderers afterwards reaches no aggregator.
    hidden->SetShowRenderer(true);
}

TEST(ZTwoDimensionDataRenderAggregatorTest, SearchGoesThroughTheRenderersAxesAndWeighsThem)
{
    ZLinearAxis horizontal(nullptr, nullptr, nullptr, true, true);
    horizontal.resize(400, 40);
    ASSERT_TRUE(horizontal.SetUnitRange(0, 100));
    ZLinearAxis vertical(nullptr, nullptr, nullptr, false, true);
    vertical.resize(40, 200);
    ASSERT_TRUE(vertical.SetUnitRange(-10, 10));
    // The scales have to differ, 400 pixels for 100 units against 200 pixels for 20. With equal
    // scales the weight would be 1, and a search that ignored it would pass.
    ASSERT_NE(horizontal.GetPixelsPerUnit(), vertical.GetPixelsPerUnit());

    RecordingAggregatorOwner owner;
    FakeRendererDataBundle bundle;
    ZTwoDimensionDataRenderAggregator aggregator(&owner, nullptr);
    auto renderer = std::make_unique<ZTwoDimensionDataRender>(nullptr, &bundle, nullptr, &horizontal,
                                                              &vertical, &aggregator);
    const QPointF pixel(120, 70);
    // The bundle searches in data units, so the pixel is expected to reach it converted by each
    // axis.
    const QPointF value(horizontal.PositionToValue(pixel.x()), vertical.PositionToValue(pixel.y()));
    // A point 2 units right and 1 unit off in the dependent data.
    const QPointF point(value.x() + 2, value.y() + 1);
    bundle.SetPoints({point});
    aggregator.FindNearestPointAt(pixel, nullptr);

    EXPECT_DOUBLE_EQ(bundle.lastQuery.x(), value.x());
    EXPECT_DOUBLE_EQ(bundle.lastQuery.y(), value.y());
    // The independent direction is the reference with weight 1. The dependent one is weighted by
    // the ratio of the scales, so that differences in value compare as they would on the screen.
    EXPECT_DOUBLE_EQ(bundle.lastWeights.x(), 1.0);
    EXPECT_DOUBLE_EQ(bundle.lastWeights.y(),
                     std::abs(vertical.GetPixelsPerUnit() / horizontal.GetPixelsPerUnit()));
    ASSERT_EQ(owner.nearest.size(), 1u);
    // The reported distance is in pixels again: the point is mapped back through both axes, the
    // two offsets are added and the fraction is cut off.
    const double pixels = std::abs(horizontal.ValueToPosition(point.x()) - pixel.x()) +
                          std::abs(vertical.ValueToPosition(point.y()) - pixel.y());
    EXPECT_EQ(owner.nearest[0].distance, int(pixels));
    // Rules out a match of 0 with 0, which would say nothing about the conversion.
    EXPECT_GT(owner.nearest[0].distance, 0);
    // The renderer holds pointers to the bundle, both axes and the aggregator, so it is destroyed
    // while they all still exist.
    renderer.reset();
}
