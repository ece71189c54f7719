// The bundle's statistics collaborator on its own: the selections of the
// inputs' columns in the bundle's scope, and the statistics switches.
#include "DataBundles/ZBundleStatistics.h"
#include "Analysis/ZDataStatsResult.h"
#include "BundleFixture.h"
#include "DataStore/Selections/ZSelectionManager.h"

#include <gtest/gtest.h>

class BundleStatisticsTest : public BoundInputTest
{
protected:
    // The selection manager is a single shared instance, so scopes left behind would reach the
    // next test. They are removed after the bundle's fixture has been torn down.
    void TearDown() override
    {
        BoundInputTest::TearDown();
        ZSelectionManager::Instance().RemoveAllScopes();
    }
    // An index selection of input 0's column in a new scope the bundle uses.
    QUuid SelectInNewScope(uint32_t low, uint32_t high)
    {
        ZSelectionManager& manager = ZSelectionManager::Instance();
        const QUuid scope = QUuid::createUuid();
        manager.AddScope(scope);
        // The bundle must use the same scope the selection is created in, as only selections of
        // its own scope are counted.
        bundle->SetSelectionScope(scope);
        const QUuid id = manager.CreateSelection(bundle->GetInputToken(0), scope);
        ZSelection selection = manager.FindSelection(id);
        // The range is set on a local object. UpdateOrAddSelection hands it back to the manager.
        selection.SetIndexRange(low, high);
        manager.UpdateOrAddSelection(selection, true, false, ZSelectionResult());
        return id;
    }
};

TEST_F(BundleStatisticsTest, SelectionsOfTheColumnInTheBundlesScopeAreCountedAndRemoved)
{
    ZBundleStatistics statistics(*bundle);
    EXPECT_FALSE(statistics.HasSelections());
    const QUuid id = SelectInNewScope(2, 4);
    EXPECT_TRUE(statistics.HasSelections());
    EXPECT_EQ(1, statistics.GetInputSelectionCount(0));
    ASSERT_EQ(1u, statistics.GetInputSelections(0).size());
    EXPECT_EQ(id, statistics.GetInputSelections(0).front().GetID());
    EXPECT_EQ(id, statistics.GetInputSelection(0).GetID());
    // A bad index has none.
    EXPECT_EQ(0, statistics.GetInputSelectionCount(1));
    EXPECT_TRUE(statistics.GetInputSelections(-1).empty());

    // Removal goes by input index and selection id together, and it empties both the count and
    // HasSelections.
    statistics.RemoveSelection(0, id);
    EXPECT_EQ(0, statistics.GetInputSelectionCount(0));
    EXPECT_FALSE(statistics.HasSelections());
}

TEST_F(BundleStatisticsTest, OnceDisabledNoInputGetsStatisticsAgain)
{
    ZBundleStatistics statistics(*bundle);
    statistics.SetInputStatisticsEnabled(0, true);
    EXPECT_NE(nullptr, Input().GetStatistics());
    // An index the bundle does not have is ignored.
    statistics.SetInputStatisticsEnabled(5, true);

    // Disabling drops the statistics already made and also holds for later calls: neither enabling
    // input 0 again nor publishing brings them back, and asking for a result returns false.
    statistics.DisableStatistics();
    EXPECT_EQ(nullptr, Input().GetStatistics());
    statistics.SetInputStatisticsEnabled(0, true);
    statistics.PublishInputStatistics(0);
    EXPECT_EQ(nullptr, Input().GetStatistics());
    ZDataStatsResult result;
    EXPECT_FALSE(statistics.GetInputStatisticsResult(0, result));
}
