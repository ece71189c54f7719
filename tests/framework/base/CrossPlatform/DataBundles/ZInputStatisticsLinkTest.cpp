#include "DataBundles/ZInputStatisticsLink.h"
#include "BundleFixture.h"
#include "DataBundles/ZDataInput.h"

#include <gtest/gtest.h>

// What a frozen input is asked of its statistics is kept, and made when it
// thaws; what is deleted meanwhile stays deleted.
TEST_F(BundleTest, AFrozenInputMakesTheStatisticsItWasAskedForWhenItThaws)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1, 4);
    const struct
    {
        const char* name;
        bool askWhileFrozen;
        bool deleteWhileFrozen;
        bool madeOnThaw;
    } cases[] = {
        {"asked for while frozen", true, false, true},
        {"asked for, then deleted", true, true, false},
        {"never asked for", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBundle bundle(1);
        ZDataInput& input = *bundle.GetDataInput(0);
        input.SetFrozen(true);
        bundle.SetInputSource(0, sensor, run, true, false, false, false);
        if (c.askWhileFrozen) {
            input.StartStatistics(nullptr);
            input.SetStatisticsBundle(&bundle);
        }
        EXPECT_EQ(nullptr, input.GetStatistics()) << "a frozen input keeps no statistics object";
        if (c.deleteWhileFrozen)
            input.DeleteStatistics();
        input.SetFrozen(false);
        EXPECT_EQ(c.madeOnThaw, input.GetStatistics() != nullptr);
    }
}

// The statistics of an index column need no pass: the column counts
// 0 .. n - 1, whatever its statistics object holds.
TEST_F(BundleTest, AnIndexColumnsStatisticsAreItsCount)
{
    TestMeasurementKind* sensor = AddMeasurement();
    TestBundle bundle(1);
    bundle.SetInputSource(0, sensor, AddRun(sensor, 1, 5), true, false, false, false);
    ZDataStatsResult result;
    EXPECT_FALSE(bundle.GetDataInput(0)->GetStatsResult(result)) << "a sensor column without statistics";

    TestMeasurementKind* index = AddMeasurement(1006);
    const QUuid counted = AddRun(index, 1, 5);
    TestBundle indexed(1);
    // Bound straight to the column: the bundle would read an index column
    // through a column of its own.
    indexed.GetDataInput(0)->SetDataSource(index, counted, false);
    ASSERT_TRUE(indexed.GetDataInput(0)->GetStatsResult(result));
    EXPECT_TRUE(result.complete);
    EXPECT_DOUBLE_EQ(0.0, result.statistics[ZDataStatsResult::Min].ToDouble());
    EXPECT_DOUBLE_EQ(4.0, result.statistics[ZDataStatsResult::Max].ToDouble());
    EXPECT_DOUBLE_EQ(2.0, result.statistics[ZDataStatsResult::Mean].ToDouble());
    EXPECT_DOUBLE_EQ(5.0, result.statistics[ZDataStatsResult::Count].ToDouble());
    EXPECT_FALSE(ZDataStatsResult::IsEntryValid(result.statistics, ZDataStatsResult::StdDev));
}
