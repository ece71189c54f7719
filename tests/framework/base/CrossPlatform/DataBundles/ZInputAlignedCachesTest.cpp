#include "DataBundles/ZInputAlignedCaches.h"
#include "BundleFixture.h"
#include "DataBundles/ZDataInput.h"

#include <gtest/gtest.h>

namespace {

using ZData::DataError;

// An input of a bundle bound to a run of ten samples (values 100 .. 109),
// whose aligned caches the tests fill by hand as alignment would.
class InputAlignedCachesTest : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        sensor = AddMeasurement();
        bundle = std::make_unique<TestBundle>(1);
        bundle->SetInputSource(0, sensor, AddRun(sensor, 1, 10), true, false, false, false);
        input = bundle->GetDataInput(0);
    }
    void TearDown() override
    {
        bundle.reset();
        BundleTest::TearDown();
    }
    // The values the input shows, row by row.
    std::vector<double> Shown() const
    {
        std::vector<double> values;
        ZDataValue value;
        for (uint32_t i = 0; input->GetDataAtIndex(i, value) == DataError::NoError; ++i)
            values.push_back(value.ToDouble());
        return values;
    }

    TestMeasurementKind* sensor = nullptr;
    std::unique_ptr<TestBundle> bundle;
    ZDataInput* input = nullptr;
};

} // namespace

// A row aligned from a source sample is kept as a reference and reads the
// sample; an interpolated row, or one without a source sample, keeps its
// own value.
TEST_F(InputAlignedCachesTest, RowsReadTheSamplesTheyReferOrTheValuesTheyKeep)
{
    ASSERT_EQ(10u, input->GetAlignedCount()) << "without caches the input shows its column";
    input->CreateAlignedCaches(false);
    EXPECT_EQ(0u, input->GetAlignedCount());
    const ZDataValue interpolated(ZDataInput::InterpolatedBit, 42.5);
    ASSERT_EQ(DataError::NoError, input->AppendAlignedValue(ZDataValue(0.0), 3));
    ASSERT_EQ(DataError::NoError, input->AppendAlignedValue(interpolated, 4));
    ASSERT_EQ(DataError::NoError, input->AppendAlignedValue(ZDataValue(-1.0), ZDataInput::NoIndex));
    ASSERT_EQ(DataError::NoError, input->AppendAlignedValue(ZDataValue(0.0), 7));
    EXPECT_EQ(0u, input->GetAlignedCount()) << "queued rows wait for the flush";
    ASSERT_EQ(DataError::NoError, input->FlushWriteCache());
    EXPECT_EQ((std::vector<double>{103.0, 42.5, -1.0, 107.0}), Shown());
    EXPECT_EQ(3u, input->GetAlignedLastIndex());
    EXPECT_EQ(3u, input->FindAlignedIndex(7.0)) << "the row that refers to sample 7";

    // Truncating keeps the rows up to the one named; NoIndex keeps none, and
    // the "all" marker keeps every row.
    const struct
    {
        const char* name;
        uint32_t lastKept;
        std::vector<double> shown;
        uint32_t lastIndex;
    } cases[] = {
        {"every row", ZDataInput::NoIndex - 1, {103.0, 42.5, -1.0, 107.0}, 3},
        {"a row past the end", 9, {103.0, 42.5, -1.0, 107.0}, 3},
        {"the first two", 1, {103.0, 42.5}, 1},
        {"none", ZDataInput::NoIndex, {}, ZDataInput::NoIndex},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DataError::NoError, input->TruncateAlignedCache(c.lastKept));
        EXPECT_EQ(c.shown, Shown());
        EXPECT_EQ(c.lastIndex, input->GetAlignedLastIndex());
    }
}

// With a separate work cache, alignment fills rows that readers do not see
// until the caches are swapped; the new work cache starts empty.
TEST_F(InputAlignedCachesTest, AWorkCacheIsHiddenFromReadersUntilTheSwap)
{
    input->CreateAlignedCaches(false);
    ASSERT_EQ(DataError::NoError, input->AppendAlignedValue(ZDataValue(0.0), 0));
    ASSERT_EQ(DataError::NoError, input->FlushWriteCache());
    input->CreateAlignedCaches(true);
    for (uint32_t i : {5u, 6u})
        ASSERT_EQ(DataError::NoError, input->AppendAlignedValue(ZDataValue(0.0), i));
    ASSERT_EQ(DataError::NoError, input->FlushWriteCache());
    EXPECT_EQ(std::vector<double>{100.0}, Shown());
    EXPECT_EQ(2u, input->GetAlignedCount()) << "alignment counts the rows it is filling";

    input->SwapAlignedCaches();
    EXPECT_EQ((std::vector<double>{105.0, 106.0}), Shown());
    EXPECT_EQ(0u, input->GetAlignedCount()) << "the next work cache starts empty";

    input->DeleteAlignedCaches();
    EXPECT_EQ(10u, Shown().size()) << "without caches the input reads its column again";
}
