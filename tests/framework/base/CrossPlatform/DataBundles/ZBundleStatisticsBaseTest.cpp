// The bundle's ranges, selections and statistics switches reached through
// the statistics interface alone, and a kind's own answer reached through it.
#include "DataBundles/ZBundleStatisticsBase.h"
#include "Analysis/ZDataStatsResult.h"
#include "BundleFixture.h"

#include <gtest/gtest.h>

namespace {

// A kind that computes its own range for input 0.
class OwnRangeBundle : public TestBundle
{
public:
    OwnRangeBundle() : TestBundle(1) {}
    ZData::DataError GetInputDataRange(int, ZDataValue& minimum, ZDataValue& maximum,
                                       bool& noStatistics) const override
    {
        minimum = ZDataValue(-1.0);
        maximum = ZDataValue(1.0);
        noStatistics = false;
        return ZData::DataError::NoError;
    }
};

} // namespace

using BundleStatisticsBaseTest = BoundInputTest;

TEST_F(BundleStatisticsBaseTest, TheBoundInputAnswersAndABadIndexIsRefused)
{
    ZBundleStatisticsBase& statistics = *bundle;
    ZDataValue minimum;
    ZDataValue maximum;
    // The test column keeps no measurement range: the input's own answer.
    EXPECT_EQ(ZData::DataError::UndefinedResult, statistics.GetInputMeasurementRange(0, minimum, maximum));
    EXPECT_EQ(ZData::DataError::InputIndexInvalid, statistics.GetInputMeasurementRange(1, minimum, maximum));
    EXPECT_EQ(ZData::DataError::InputIndexInvalid, statistics.GetInputSourceRange(3, minimum, maximum));
    EXPECT_FALSE(statistics.HasSelections());
    EXPECT_EQ(0, statistics.GetInputSelectionCount(0));
    EXPECT_TRUE(statistics.GetInputSelections(5).empty());
    ZDataStatsResult result;
    EXPECT_FALSE(statistics.GetInputStatisticsResult(4, result));
}

TEST_F(BundleStatisticsBaseTest, AKindsOwnRangeIsWhatTheInterfaceAnswers)
{
    OwnRangeBundle own;
    ZBundleStatisticsBase& statistics = own;
    ZDataValue minimum;
    ZDataValue maximum;
    bool noStatistics = true;
    ASSERT_EQ(ZData::DataError::NoError, statistics.GetInputDataRange(0, minimum, maximum, noStatistics));
    EXPECT_DOUBLE_EQ(-1.0, minimum.ToDouble());
    EXPECT_DOUBLE_EQ(1.0, maximum.ToDouble());
    EXPECT_FALSE(noStatistics);
}
