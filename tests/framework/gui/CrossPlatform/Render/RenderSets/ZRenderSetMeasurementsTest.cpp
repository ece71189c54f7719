/*
 * Drives ZRenderSetMeasurements directly against the fixture's render set and checks the effects
 * of adding, removing, clearing and restoring measurement tokens. Each operation is judged on
 * state kept outside the object under test: the set's token list, its watched sources, the
 * measurement named on the dependent axis and the notices the plot area records. Those four have
 * to move together, so the tests read several of them after one call.
 */
#include "Render/RenderSets/ZRenderSetMeasurements.h"

#include "RenderSetTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Plot-area notices of measurements coming and going (RenderSetPlotArea's slots).
constexpr int kTokenAddedNotice = 3;
constexpr int kTokenRemovedNotice = 4;

class RenderSetMeasurementsTest : public ::testing::Test, public RenderSetFixture
{
protected:
    void SetUp() override
    {
        plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
        position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}});
        velocity = AddMeasurement(QStringLiteral("Velocity"), {{"Run 1", 1}});
    }

    // Bound to the set while the test object is built, which works because the fixture base is
    // constructed before this member and before SetUp runs.
    ZRenderSetMeasurements measurements{*set};
    FakeRunMeasurement* position = nullptr;
    FakeRunMeasurement* velocity = nullptr;
};

TEST_F(RenderSetMeasurementsTest, ANewMeasurementIsStoredOnceWatchedAndNamedOnTheAxis)
{
    const ZDataToken run = position->RunToken(position->runs.front().get());

    // The run's token goes in first and the measurement's own token second. The second add must
    // count as a duplicate, leaving one token, one watch and one notice.
    measurements.AddDataToken(run, true, false, {}, false);
    measurements.AddDataToken(position->GetDataToken(), true, false, {}, false);

    // Stored at measurement level, whichever token brought it.
    ASSERT_EQ(set->GetDataTokens().size(), 1);
    EXPECT_TRUE(set->GetDataTokens().first().GetDataSetID().isNull());
    EXPECT_EQ(set->GetWatchedSources().size(), 1);
    EXPECT_EQ(axis->GetMeasurementToken().GetEUID(), position->GetEUID());
    EXPECT_EQ(axis->GetMeasurementToken().GetUnitType(), axis->GetUnitType());
    EXPECT_EQ(plot->notices.count(kTokenAddedNotice), 1);
    EXPECT_TRUE(measurements.ContainsToken(run));
    EXPECT_FALSE(measurements.ContainsToken(velocity->GetDataToken()));
}

TEST_F(RenderSetMeasurementsTest, RemovingStopsWatchingAndTheAxisFollowsTheNextMeasurement)
{
    measurements.AddDataToken(position->GetDataToken(), true, false, {}, false);
    measurements.AddDataToken(velocity->GetDataToken(), true, false, {}, false);
    plot->notices.clear();

    // A fresh id matches no stored token, so the call returns false. It must also stay silent,
    // because the notice list is later expected to hold the single real removal.
    EXPECT_FALSE(measurements.RemoveDataToken(ZDataToken(QUuid::createUuid(), QUuid(), 1000, 0x200)));
    measurements.RemoveDataTokenAndNotify(position->GetDataToken());

    ASSERT_EQ(set->GetDataTokens().size(), 1);
    EXPECT_EQ(set->GetWatchedSources().size(), 1);
    EXPECT_EQ(plot->notices, QList<int>{kTokenRemovedNotice});
    EXPECT_EQ(axis->GetMeasurementToken().GetEUID(), velocity->GetEUID());
}

TEST_F(RenderSetMeasurementsTest, ClearingAndPuttingBackRestoresTokensWatchesAndTheAxis)
{
    measurements.AddDataToken(position->GetDataToken(), true, false, {}, false);
    measurements.AddDataToken(velocity->GetDataToken(), true, false, {}, false);
    // Taken before the clear, as the list to put back and to compare with afterwards.
    const QList<ZDataToken> kept = set->GetDataTokens();
    plot->notices.clear();

    measurements.ClearDataTokens();

    EXPECT_TRUE(set->GetDataTokens().isEmpty());
    EXPECT_TRUE(set->GetActiveRenderers().isEmpty());
    EXPECT_TRUE(set->GetWatchedSources().isEmpty());
    EXPECT_TRUE(axis->GetMeasurementToken().GetEUID().isNull());
    EXPECT_EQ(plot->notices.count(kTokenRemovedNotice), 2);

    plot->notices.clear();
    measurements.SetDataTokens(kept);

    EXPECT_EQ(set->GetDataTokens(), kept);
    EXPECT_EQ(set->GetWatchedSources().size(), 2);
    // Position comes first in the restored list, so the axis names it again rather than Velocity.
    EXPECT_EQ(axis->GetMeasurementToken().GetEUID(), position->GetEUID());
    EXPECT_EQ(plot->notices, (QList<int>{kTokenAddedNotice, kTokenAddedNotice}));
}

} // namespace
