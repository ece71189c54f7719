/*
 * Checks that following and leaving a data bundle's events are exact opposites, by comparing
 * handler counts on a fake bundle instead of raising events. Counts taken before the renderer
 * exists are the baseline; counts taken after its construction are the state that a later
 * Subscribe must restore. A second case runs the same calls with no bundle.
 */
#include "Render/TwoDimension/ZTwoDimensionDataRenderBundleEvents.h"

#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "fakes/FakeRendererDataBundle.h"

#include <gtest/gtest.h>

namespace {

// The handlers on every bundle event a renderer follows, in one list.
QList<int> BundleEventHandlerCounts(ZData::IDataBundle& events)
{
    // The order here gives the index printed on a failure: "event 4" is InputDataSourceDeleted.
    return {
        events.BundleDeleted.GetHandlerCount(),          events.BundleDataChanged.GetHandlerCount(),
        events.ErrorOptionsChanged.GetHandlerCount(),    events.InputStatisticsChanged.GetHandlerCount(),
        events.InputDataSourceDeleted.GetHandlerCount(), events.InputDataSourceChanged.GetHandlerCount(),
        events.InputDataSetChanged.GetHandlerCount(),    events.InputNumberFormatterChanged.GetHandlerCount(),
        events.InputUnitChanged.GetHandlerCount(),       events.InputDataSourceRestored.GetHandlerCount(),
        events.InputDataSetDeleted.GetHandlerCount(),    events.InputDataSetRestored.GetHandlerCount(),
        events.SelectionAdded.GetHandlerCount(),         events.SelectionUpdated.GetHandlerCount(),
        events.SelectionChanged.GetHandlerCount(),       events.SelectionDeactivated.GetHandlerCount(),
        events.SelectionRemoved.GetHandlerCount()};
}

TEST(ZTwoDimensionDataRenderBundleEventsTest, LeavingUndoesExactlyWhatFollowingJoined)
{
    FakeRendererDataBundle bundle;
    const QList<int> before = BundleEventHandlerCounts(bundle);
    auto renderer =
        std::make_unique<ZTwoDimensionDataRender>(nullptr, &bundle, nullptr, nullptr, nullptr, nullptr);
    const QList<int> following = BundleEventHandlerCounts(bundle);
    // Construction alone must already have joined each listed event exactly once, so a doubled
    // handler fails as well as a missing one.
    for (int i = 0; i < following.size(); ++i)
        EXPECT_EQ(following[i], before[i] + 1) << "event " << i;

    // Built apart from the renderer's construction, yet its Unsubscribe must remove the handlers
    // that construction added.
    ZTwoDimensionDataRenderBundleEvents events(*renderer);
    events.Unsubscribe();
    EXPECT_EQ(BundleEventHandlerCounts(bundle), before);
    events.Subscribe();
    EXPECT_EQ(BundleEventHandlerCounts(bundle), following);
    // Destroyed while joined again, since after a bare Unsubscribe the baseline would match even
    // if destruction removed nothing.
    renderer.reset();
    EXPECT_EQ(BundleEventHandlerCounts(bundle), before) << "the renderer leaves on its way out";
}

TEST(ZTwoDimensionDataRenderBundleEventsTest, WithoutABundleNothingIsFollowed)
{
    ZTwoDimensionDataRender renderer(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ZTwoDimensionDataRenderBundleEvents events(renderer);
    // With a null bundle both calls must simply return; reaching the check below is most of the
    // test.
    events.Subscribe();
    events.Unsubscribe();
    EXPECT_EQ(renderer.GetDataBundle(), nullptr);
}

} // namespace
