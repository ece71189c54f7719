/*
 * Checks how a time column's data sets are kept in step with the runs of the sources it follows.
 * The synchronizer works on a child column: it makes a data set for a run that a source has,
 * refills an emptied one from the sources, and drops those whose association is gone. Changes to
 * associations can be bracketed by a begin and an end call, and dropping waits for the end.
 */
#include "DataSources/Independent/ZIndependentDataSetSynchronizer.h"
#include "framework/base/CrossPlatform/DataSources/SensorTimeFixture.h"

#include <limits>

TEST(IndependentDataSetSynchronizer, WholeMultiplesOfAPeriod)
{
    // The order of the two periods does not matter, and the test needs a tolerance: in doubles 0.7
    // / 0.1 is slightly below 7. Zero is a multiple of zero alone, and a negative or infinite
    // period never matches here.
    const struct
    {
        double a, b;
        bool whole;
    } cases[] = {
        {0.1, 0.05, true},   {0.05, 0.1, true},
        {0.1, 0.1, true},    {0.3, 0.1, true},
        {0.7, 0.1, true},    {0.25, 0.1, false},
        {0.1, 0.03, false},  {0.1, 0.0, false},
        {0.1, -0.05, false}, {std::numeric_limits<double>::infinity(), 0.1, false},
        {0.0, 0.0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZIndependentDataSetSynchronizer::IsWholeMultiple(c.a, c.b), c.whole)
            << c.a << " and " << c.b;
}

using IndependentDataSetSynchronizerTest = SensorTimeTest;

// Only a run some followed source has gets a data set, sized and spaced after
// its sources; a data set emptied by hand is filled again from them.
TEST_F(IndependentDataSetSynchronizerTest, DataSetsAreMadeForTheSourcesRunsAndRefilledFromThem)
{
    const QUuid runId = QUuid::createUuid();
    StampSource* source = Add(std::make_unique<StampSource>(true));
    source->AddUniform(runId, 1, 0.05, 10);
    auto child = NewChild();
    child->AddAssociation(RunToken(*source, runId));
    ASSERT_NE(child->GetDataSet(runId), nullptr);

    ZIndependentDataSetSynchronizer synchronizer(*child);
    const QUuid stray = QUuid::createUuid();
    synchronizer.CreateOrUpdate(stray, 1, 7, QStringLiteral("stray"), false);
    EXPECT_EQ(child->GetDataSet(stray), nullptr) << "no source has the run";

    ZDataSet* own = child->GetDataSet(runId);
    EXPECT_TRUE(own->HasUniformIndependentSpacing());
    ASSERT_EQ(own->GetFullDataCount(), 10u);
    // Empties the child's own copy while the source keeps its ten stamps, so whatever Refill
    // brings back must come from the source.
    own->ClearAllData(true);
    ASSERT_EQ(own->GetFullDataCount(), 0u);
    synchronizer.Refill(runId);
    const std::vector<double> stamps = Stamps(*own);
    ASSERT_EQ(stamps.size(), 10u);
    // Ten samples 0.05 apart start at 0, so the last lies at 9 * 0.05 = 0.45.
    EXPECT_NEAR(stamps.back(), 0.45, 1e-9);
    EXPECT_DOUBLE_EQ(synchronizer.GetFinestSamplePeriod(), child->GetFinestSamplePeriod());
}

// The data set of a run the associations no longer stand for goes at the next
// synchronisation; one they stand for stays the same object.
TEST_F(IndependentDataSetSynchronizerTest, SynchronisingDropsTheRunsNoSourceHas)
{
    const QUuid kept = QUuid::createUuid();
    const QUuid dropped = QUuid::createUuid();
    StampSource* first = Add(std::make_unique<StampSource>(false));
    StampSource* second = Add(std::make_unique<StampSource>(false));
    first->AddStamps(kept, 1, {0.0, 0.1, 0.2});
    second->AddStamps(dropped, 2, {0.0, 0.5});
    auto child = NewChild();
    child->BeginAssociationUpdate();
    child->AddAssociation(RunToken(*first, kept));
    child->AddAssociation(RunToken(*second, dropped));
    child->EndAssociationUpdate();
    ZDataSet* keptSet = child->GetDataSet(kept);
    ASSERT_NE(keptSet, nullptr);
    ASSERT_NE(child->GetDataSet(dropped), nullptr);

    child->BeginAssociationUpdate();
    // Index 1 is the association with the second source, as they are numbered in the order they
    // were added.
    child->RemoveAssociationAt(1, true);
    ZIndependentDataSetSynchronizer(*child).Synchronize();
    EXPECT_NE(child->GetDataSet(dropped), nullptr) << "held while the update is held";
    child->EndAssociationUpdate();
    EXPECT_EQ(child->GetDataSet(dropped), nullptr);
    // Compares pointers: the kept run must not be dropped and made again, or holders of the old
    // pointer would be left with a dead one.
    EXPECT_EQ(child->GetDataSet(kept), keptSet);
    EXPECT_EQ(Stamps(*keptSet).size(), 3u);
}
