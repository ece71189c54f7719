/*
 * Checks how a plot-level aggregator merges the data extents and nearest points of several render
 * sets into one answer. A request goes down from ZRenderSetAggregator to the renderer aggregators
 * registered with it, and their answers come back up to be combined and handed to the requester.
 * The fake bundles decide when an answer comes: at once, on DeliverLaterAnswers, or not until a
 * test raises the statistics by hand. That timing lets the tests hold a request open while sets
 * answer late, go away or register afterwards. The recording classes keep what arrives, so list
 * sizes show how often a report was made.
 */
#include "Render/RenderSets/ZRenderSetAggregator.h"
#include "AggregatorTestSupport.h"
#include "Render/Contracts/IRenderSetAggregatorOwner.h"
#include "Render/Contracts/IRenderSetRangeReceiver.h"

#include <gtest/gtest.h>

namespace {

using Answer = FakeRendererDataBundle::Answer;

// Stands in for the plot area.
class RecordingPlot : public IRenderSetAggregatorOwner
{
public:
    void OnNearestPointFound(ZRenderSetAggregator*, ZTwoDimensionDataRender* renderer,
                             const ZData::ZFindNearestPointEventArgs& answer, int distance) override
    {
        nearest.push_back({renderer, answer, distance});
    }
    void OnDataRangesFound(ZRenderSetAggregator*, const QList<ZPhysicalQuantity>& independent,
                           const QList<ZPhysicalQuantity>& dependent, bool, int code) override
    {
        // The bool argument is dropped, so no test here sees it; the code is kept to compare with
        // the one given to the request.
        ranges.push_back({independent, dependent, code});
    }
    std::vector<RecordingAggregatorOwner::Ranges> ranges;
    std::vector<RecordingAggregatorOwner::Nearest> nearest;
};

// Stands in for a render set scaling its own dependent axis.
class RecordingRenderSet : public IRenderSetRangeReceiver
{
public:
    bool AutoScaleDependentAxis(const QList<ZPhysicalQuantity>& independent,
                                const QList<ZPhysicalQuantity>& dependent) override
    {
        // This callback receives no code, so the 2 is only a filler and says nothing about the
        // request that led here.
        scaled.push_back({independent, dependent, 2});
        return true;
    }
    std::vector<RecordingAggregatorOwner::Ranges> scaled;
};

// A render set's renderers under their own renderer aggregator, registered
// with the plot-level aggregator.
struct SetFleet : RendererFleet
{
    SetFleet(ZRenderSetAggregator* plotLevel, IRenderSetRangeReceiver* renderSet) : RendererFleet(nullptr)
    {
        // The aggregator is assigned before a test adds renderers, so they work under one that
        // reports to the plot level. A null renderSet means the set has no receiver of its own for
        // extents.
        aggregator = std::make_unique<ZTwoDimensionDataRenderAggregator>(plotLevel, renderSet);
    }
};

} // namespace

TEST(ZRenderSetAggregatorTest, RenderSetExtentsCombineIntoThePlotsExtents)
{
    RecordingPlot plot;
    ZRenderSetAggregator aggregator(&plot);
    SetFleet first(&aggregator, nullptr);
    SetFleet second(&aggregator, nullptr);
    // Add takes the independent minimum and maximum, then the dependent ones. Dependent 0 to 5 and
    // -2 to 3 combine to -2 to 5; independent 0 to 1 and 10 to 11 combine to 0 to 11.
    first.Add(0, 1, 0, 5);
    second.Add(10, 11, -2, 3);
    EXPECT_EQ(aggregator.GetManagedRenderSetCount(), 2);
    aggregator.RequestDataRanges(1, &plot);
    ASSERT_EQ(plot.ranges.size(), 1u);
    EXPECT_EQ(Value(plot.ranges[0].dependent, 0), -2.0);
    EXPECT_EQ(Value(plot.ranges[0].dependent, 1), 5.0);
    EXPECT_EQ(Value(plot.ranges[0].independent, 0), 0.0);
    EXPECT_EQ(Value(plot.ranges[0].independent, 1), 11.0);
    EXPECT_EQ(plot.ranges[0].code, 1);
    // The combined extents stay readable on the aggregator after the report went out.
    EXPECT_EQ(Value(aggregator.GetDependentExtents(), 0), -2.0);
}

TEST(ZRenderSetAggregatorTest, RenderSetAskingForItselfGetsTheAnswerAlone)
{
    RecordingPlot plot;
    ZRenderSetAggregator aggregator(&plot);
    RecordingRenderSet firstSet;
    RecordingRenderSet secondSet;
    SetFleet first(&aggregator, &firstSet);
    SetFleet second(&aggregator, &secondSet);
    first.Add(0, 1, 0, 5);
    second.Add(0, 1, 100, 300);
    aggregator.RequestDataRanges(1, &plot);
    ASSERT_EQ(plot.ranges.size(), 1u);

    // The second set asks through its own aggregator, so its receiver gets 100 to 300 and neither
    // the plot nor the first set hears of it. The plot-level extents still span both sets, 0 to
    // 300.
    second.aggregator->RequestDataRanges(2);
    ASSERT_EQ(secondSet.scaled.size(), 1u);
    EXPECT_EQ(Value(secondSet.scaled[0].dependent, 0), 100.0);
    EXPECT_TRUE(firstSet.scaled.empty());
    EXPECT_EQ(plot.ranges.size(), 1u);
    EXPECT_EQ(Value(aggregator.GetDependentExtents(), 1), 300.0);
    EXPECT_EQ(Value(aggregator.GetDependentExtents(), 0), 0.0);
}

TEST(ZRenderSetAggregatorTest, DeferredSetsReportOnceWhenTheLastAnswered)
{
    RecordingPlot plot;
    ZRenderSetAggregator aggregator(&plot);
    SetFleet first(&aggregator, nullptr);
    SetFleet second(&aggregator, nullptr);
    first.Add(0, 1, 0, 5);
    second.Add(0, 1, -7, 3);
    // The first set answers at once, yet nothing may be reported until the second has answered
    // too; a partial report would give a minimum of 0 instead of -7.
    second.Bundle(0).statisticsAnswer = Answer::Later;
    aggregator.RequestDataRanges(1, &plot);
    EXPECT_TRUE(plot.ranges.empty());
    DeliverLaterAnswers();
    ASSERT_EQ(plot.ranges.size(), 1u);
    EXPECT_EQ(Value(plot.ranges[0].dependent, 0), -7.0);

    // A set that goes away while asked no longer holds the request back.
    second.Bundle(0).statisticsAnswer = Answer::Never;
    aggregator.RequestDataRanges(1, &plot);
    EXPECT_EQ(plot.ranges.size(), 1u);
    // Destroying the asked aggregator settles its part of the open request, so the report goes out
    // here. The minimum is now 0 from the first set alone: the -7 of the earlier round must not
    // linger.
    second.aggregator.reset();
    ASSERT_EQ(plot.ranges.size(), 2u);
    EXPECT_EQ(Value(plot.ranges[1].dependent, 0), 0.0);
}

TEST(ZRenderSetAggregatorTest, WithoutRenderSetsEmptyExtentsAreReportedAtOnce)
{
    RecordingPlot plot;
    ZRenderSetAggregator aggregator(&plot);
    // With no set to wait for, the answer comes within the call, as empty lists rather than as no
    // report at all.
    aggregator.RequestDataRanges(1, &plot);
    ASSERT_EQ(plot.ranges.size(), 1u);
    EXPECT_TRUE(plot.ranges[0].dependent.isEmpty());
    aggregator.FindNearestPointAt(QPointF(1, 1), nullptr, &plot);
    ASSERT_EQ(plot.nearest.size(), 1u);
    EXPECT_EQ(plot.nearest[0].renderer, nullptr);

    // A forgotten requester hears nothing, though the answer is combined.
    SetFleet set(&aggregator, nullptr);
    set.Add(0, 1, 4, 6);
    set.Bundle(0).statisticsAnswer = Answer::Never;
    aggregator.RequestDataRanges(1, &plot);
    // Only the requester is dropped; the request itself runs on. The statistics for indexes 0 and
    // 1 are raised by hand, after which the maximum is 6 while the plot still has just its first,
    // empty report.
    aggregator.ForgetRequester(&plot);
    set.Bundle(0).RaiseStatistics(0);
    set.Bundle(0).RaiseStatistics(1);
    EXPECT_EQ(plot.ranges.size(), 1u);
    EXPECT_EQ(Value(aggregator.GetDependentExtents(), 1), 6.0);
}

TEST(ZRenderSetAggregatorTest, CombiningNeedsBothEntriesAndTakesAnyValueIntoAnEmptyOne)
{
    QList<ZPhysicalQuantity> extents;
    // A list with one entry lacks the maximum, so it is ignored and the target stays empty.
    ZRenderSetAggregator::CombineExtents(extents, {ZPhysicalQuantity(4.0, 0)});
    EXPECT_TRUE(extents.isEmpty());
    ZRenderSetAggregator::CombineExtents(extents, {ZPhysicalQuantity(), ZPhysicalQuantity(-50.0, 3)});
    ASSERT_EQ(extents.size(), 2);
    EXPECT_TRUE(extents.at(0).IsEmpty());
    EXPECT_EQ(extents.at(1).ToDouble(), -50.0);
    // The -50 came in with unit 3 and is stored with unit 0: the number is taken over unconverted.
    EXPECT_EQ(extents.at(1).GetUnit(), 0);
    // The empty minimum takes 9, and the maximum stays at -50 because -60 is lower. An empty entry
    // is thus not treated as 0, or -50 would have lost earlier.
    ZRenderSetAggregator::CombineExtents(extents, {ZPhysicalQuantity(9.0, 0), ZPhysicalQuantity(-60.0, 0)});
    EXPECT_EQ(extents.at(0).ToDouble(), 9.0);
    EXPECT_EQ(extents.at(1).ToDouble(), -50.0);
}

TEST(ZRenderSetAggregatorTest, EqualNearestDistancesAcrossSetsKeepTheFirst)
{
    RecordingPlot plot;
    ZRenderSetAggregator aggregator(&plot);
    SetFleet first(&aggregator, nullptr);
    SetFleet second(&aggregator, nullptr);
    SetFleet third(&aggregator, nullptr);
    ZTwoDimensionDataRender* a = first.Add(0, 1, 0, 1);
    second.Add(0, 1, 0, 1);
    ZTwoDimensionDataRender* c = third.Add(0, 1, 0, 1);
    // The first two points both lie 12 from the origin and the third lies farther off. The third
    // set answers late, so the tie is only reported once it has been heard.
    first.Bundle(0).SetPoints({{0, 12}});
    second.Bundle(0).SetPoints({{12, 0}});
    third.Bundle(0).SetPoints({{30, 30}});
    third.Bundle(0).nearestAnswer = Answer::Later;
    aggregator.FindNearestPointAt(QPointF(0, 0), nullptr, &plot);
    EXPECT_TRUE(plot.nearest.empty());
    DeliverLaterAnswers();
    ASSERT_EQ(plot.nearest.size(), 1u);
    EXPECT_EQ(plot.nearest[0].renderer, a);
    EXPECT_EQ(plot.nearest[0].distance, 12);

    // A search limited to one renderer goes to its set only.
    third.Bundle(0).nearestAnswer = Answer::AtOnce;
    // The point of c is the farthest of the three, so getting c back shows that the other sets
    // took no part.
    aggregator.FindNearestPointAt(QPointF(0, 0), c, &plot);
    ASSERT_EQ(plot.nearest.size(), 2u);
    EXPECT_EQ(plot.nearest[1].renderer, c);
}

TEST(ZRenderSetAggregatorTest, AggregatorGoingFirstDetachesTheRenderSets)
{
    RecordingPlot plot;
    auto aggregator = std::make_unique<ZRenderSetAggregator>(&plot);
    SetFleet set(aggregator.get(), nullptr);
    set.Add(0, 1, 0, 1);
    // The set's aggregator outlives the plot-level one here, so its owner and user must be
    // cleared; the request below would otherwise go through dangling pointers.
    aggregator.reset();
    EXPECT_EQ(set.aggregator->GetOwner(), nullptr);
    EXPECT_EQ(set.aggregator->GetUser(), nullptr);
    set.aggregator->RequestDataRanges(1);
    EXPECT_TRUE(plot.ranges.empty());
}

TEST(ZRenderSetAggregatorTest, AnswerFromASetNeverAskedIsNeitherCountedNorCombined)
{
    RecordingPlot plot;
    ZRenderSetAggregator aggregator(&plot);
    SetFleet asked(&aggregator, nullptr);
    asked.Add(0, 1, 0, 5);
    asked.Bundle(0).statisticsAnswer = Answer::Never;
    aggregator.RequestDataRanges(1, &plot);

    // Registered after the request went out, then answering on its own.
    SetFleet late(&aggregator, nullptr);
    late.Add(0, 1, -500, 500);
    // The open request waits for the asked set only. Counting this answer would end it too early,
    // and combining it would widen the result from 0 to 5 into -500 to 500.
    late.aggregator->RequestDataRanges(1);
    EXPECT_TRUE(plot.ranges.empty());

    asked.Bundle(0).RaiseStatistics(0);
    asked.Bundle(0).RaiseStatistics(1);
    ASSERT_EQ(plot.ranges.size(), 1u);
    EXPECT_EQ(Value(plot.ranges[0].dependent, 0), 0.0);
    EXPECT_EQ(Value(plot.ranges[0].dependent, 1), 5.0);
}
