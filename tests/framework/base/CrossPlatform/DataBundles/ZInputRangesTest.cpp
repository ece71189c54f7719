// The ranges an input reports of its column, asked of the input's ranges
// directly: the run's fixed range only while the input follows the run, and
// no range at all without a source.
#include "DataBundles/ZInputRanges.h"
#include "BundleFixture.h"

#include <gtest/gtest.h>

namespace {

using ZData::DataError;

class InputRangesTest : public BundleTest
{
};

TEST_F(InputRangesTest, AFrozenInputNoLongerUsesItsRunsFixedRange)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid id = AddRun(sensor, 1, 10);
    auto* run = dynamic_cast<ZDataSet*>(sensor->GetDataSetInfo(id));
    ASSERT_NE(nullptr, run);
    run->SetFixedRange(8.0);
    TestBundle bundle(1);
    bundle.SetInputSource(0, sensor, id, true, false, false, false);
    ZDataInput& input = *bundle.GetDataInput(0);
    const ZInputRanges ranges(input);
    EXPECT_TRUE(ranges.UsesSourceRange());
    EXPECT_DOUBLE_EQ(8.0, ranges.GetSourceRangeValue());

    input.SetFrozen(true);
    EXPECT_FALSE(ranges.UsesSourceRange());
    EXPECT_DOUBLE_EQ(0.0, ranges.GetSourceRangeValue());
    input.SetFrozen(false);
    EXPECT_TRUE(ranges.UsesSourceRange());
}

TEST_F(InputRangesTest, WithoutASourceThereIsNoRange)
{
    TestBundle bundle(1);
    const ZInputRanges ranges(*bundle.GetDataInput(0));
    ZDataValue minimum(1.0);
    ZDataValue maximum(2.0);
    EXPECT_EQ(DataError::NoDataConnection, ranges.GetSourceRange(minimum, maximum));
    EXPECT_EQ(DataError::NoDataConnection, ranges.GetMeasurementRange(minimum, maximum));
    EXPECT_FALSE(ranges.UsesSourceRange());
    EXPECT_DOUBLE_EQ(0.0, ranges.GetSourceRangeValue());
}

} // namespace
