#include "DataBundles/ZInputAlignedCaches.h"
#include "BundleFixture.h"
#include "DataBundles/ZDataInput.h"

#include <gtest/gtest.h>

namespace {

using ZData::DataError;

// The bound input's aligned caches, filled by hand as alignment would.
class InputAlignedCachesTest : public BoundInputTest
{
protected:
    // The values the input shows, row by row.
    std::vector<double> Shown()
    {
        std::vector<double> values;
        ZDataValue value;
        for (uint32_t i = 0; Input().GetDataAtIndex(i, value) == DataError::NoError; ++i)
            values.push_back(value.ToDouble());
        return values;
    }
};

} // namespace

// A row aligned from a source sample is kept as a reference and reads the
// sample; an interpolated row, or one without a source sample, keeps its
// own value.
TEST_F(InputAlignedCachesTest, RowsReadTheSamplesTheyReferOrTheValuesTheyKeep)
{
    ASSERT_EQ(10u, Input().GetAlignedCount()) << "without caches the input shows its column";
    Input().CreateAlignedCaches(false);
    EXPECT_EQ(0u, Input().GetAlignedCount());
    const ZDataValue interpolated(ZDataInput::InterpolatedBit, 42.5);
    ASSERT_EQ(DataError::NoError, Input().AppendAlignedValue(ZDataValue(0.0), 3));
    ASSERT_EQ(DataError::NoError, Input().AppendAlignedValue(interpolated, 4));
    ASSERT_EQ(DataError::NoError, Input().AppendAlignedValue(ZDataValue(-1.0), ZDataInput::NoIndex));
    ASSERT_EQ(DataError::NoError, Input().AppendAlignedValue(ZDataValue(0.0), 7));
    EXPECT_EQ(0u, Input().GetAlignedCount()) << "queued rows wait for the flush";
    ASSERT_EQ(DataError::NoError, Input().FlushWriteCache());
    EXPECT_EQ((std::vector<double>{103.0, 42.5, -1.0, 107.0}), Shown());
    EXPECT_EQ(3u, Input().GetAlignedLastIndex());
    EXPECT_EQ(3u, Input().FindAlignedIndex(7.0)) << "the row that refers to sample 7";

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
        EXPECT_EQ(DataError::NoError, Input().TruncateAlignedCache(c.lastKept));
        EXPECT_EQ(c.shown, Shown());
        EXPECT_EQ(c.lastIndex, Input().GetAlignedLastIndex());
    }
}

// With a separate work cache, alignment fills rows that readers do not see
// until the caches are swapped; the new work cache starts empty.
TEST_F(InputAlignedCachesTest, AWorkCacheIsHiddenFromReadersUntilTheSwap)
{
    Input().CreateAlignedCaches(false);
    ASSERT_EQ(DataError::NoError, Input().AppendAlignedValue(ZDataValue(0.0), 0));
    ASSERT_EQ(DataError::NoError, Input().FlushWriteCache());
    Input().CreateAlignedCaches(true);
    for (uint32_t i : {5u, 6u})
        ASSERT_EQ(DataError::NoError, Input().AppendAlignedValue(ZDataValue(0.0), i));
    ASSERT_EQ(DataError::NoError, Input().FlushWriteCache());
    EXPECT_EQ(std::vector<double>{100.0}, Shown());
    EXPECT_EQ(2u, Input().GetAlignedCount()) << "alignment counts the rows it is filling";

    Input().SwapAlignedCaches();
    EXPECT_EQ((std::vector<double>{105.0, 106.0}), Shown());
    EXPECT_EQ(0u, Input().GetAlignedCount()) << "the next work cache starts empty";

    Input().DeleteAlignedCaches();
    EXPECT_EQ(10u, Shown().size()) << "without caches the input reads its column again";
}
