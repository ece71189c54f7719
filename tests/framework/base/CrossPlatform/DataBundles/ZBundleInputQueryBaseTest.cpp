// What the bundle tells of one input, asked through the input-query
// interface alone, and a kind's own answer reached through it.
#include "DataBundles/ZBundleInputQueryBase.h"
#include "BundleFixture.h"
#include "DataStore/DataSet/IDataInfo.h"

#include <gtest/gtest.h>

namespace {

// A kind that reports its input 0 as a frequency column.
class FrequencyKindBundle : public TestBundle
{
public:
    // One input, never bound to a source, so the 1008 expected below can come only from the
    // override.
    FrequencyKindBundle() : TestBundle(1) {}
    // Answers for input 0 alone and leaves other indices to the base class, whose answer for index
    // 1, past the single input, is 0.
    int GetInputSourceType(int input) const override
    {
        return input == 0 ? 1008 : TestBundle::GetInputSourceType(input);
    }
};

} // namespace

using BundleInputQueryBaseTest = BoundInputTest;

TEST_F(BundleInputQueryBaseTest, TheBoundInputIsDescribedAndABadIndexAnswersNothing)
{
    // Calling through the base reference proves that the interface is enough to reach the bundle's
    // answers.
    ZBundleInputQueryBase& queries = *bundle;
    ASSERT_NE(nullptr, queries.GetInputDataSet(0));
    EXPECT_EQ(BoundDataSet(*bundle, 0), queries.GetInputDataSet(0)->GetDataSetID());
    EXPECT_EQ(1000, queries.GetInputSourceType(0));
    EXPECT_TRUE(queries.HasInputSource(0));
    EXPECT_TRUE(queries.IsDataSetInput(0));
    EXPECT_EQ(sensor, queries.GetInputSensorMeasurement(0));
    EXPECT_EQ(sensor->GetEUID(), queries.GetInputSourceToken(0).GetEUID());
    EXPECT_TRUE(queries.AreInputSourcesReady());

    // The bundle has its bound input at 0, so 1, 2, 4 and -1 are all bad indices. Each query
    // answers with its own empty value: null, 0, false or a null token.
    EXPECT_EQ(nullptr, queries.GetInputDataSet(1));
    EXPECT_EQ(0, queries.GetInputSourceType(1));
    EXPECT_FALSE(queries.HasInputSource(-1));
    EXPECT_EQ(nullptr, queries.GetInputSensorMeasurement(2));
    EXPECT_TRUE(queries.GetInputSourceToken(2).GetEUID().isNull());
    // Starts at 0 so that the -1 checked afterwards shows that the failing call wrote to it.
    int index = 0;
    EXPECT_EQ(ZData::DataError::InputIndexInvalid, queries.GetIndexAtValue(4, 0.0, index));
    EXPECT_EQ(-1, index);
}

TEST_F(BundleInputQueryBaseTest, AKindsOwnAnswerIsWhatTheInterfaceGives)
{
    FrequencyKindBundle kind;
    ZBundleInputQueryBase& queries = kind;
    EXPECT_EQ(1008, queries.GetInputSourceType(0));
    EXPECT_EQ(0, queries.GetInputSourceType(1));
}
