// The bundle's edits reached through the editing interface alone, as an
// owner holding only that interface reaches them.
#include "DataBundles/ZBundleEditingBase.h"
#include "BundleFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts what the column's data set holds rather than what the bundle reports, so a deletion shows
// in the stored samples. Input 0 must have a data set, since the chain is followed without a null
// check.
uint32_t StoredCount(const ZDataBundle& bundle)
{
    return bundle.GetDataInput(0)->GetDataSet()->GetDataRead()->GetDataCount();
}

} // namespace

using BundleEditingBaseTest = BoundInputTest;

TEST_F(BundleEditingBaseTest, ADeletionThroughTheInterfaceIsUndoneThroughIt)
{
    ZBundleEditingBase& editing = *bundle;
    ASSERT_EQ(10u, StoredCount(*bundle));
    EXPECT_EQ(10u, editing.GetMaxInputCount());
    // Both ends of a range are included: samples 2, 3 and 4 go, which turns 10 stored samples into
    // 7.
    EXPECT_EQ(ZData::DataError::NoError, editing.DeleteRanges({{0, 2, 4, false}}));
    EXPECT_EQ(7u, StoredCount(*bundle));
    EXPECT_EQ(1, bundle->GetDeletionStackDepth());
    EXPECT_EQ(ZData::DataError::NoError, editing.UndoDeleteRanges());
    EXPECT_EQ(10u, StoredCount(*bundle));
    EXPECT_EQ(0, bundle->GetDeletionStackDepth());
}

TEST_F(BundleEditingBaseTest, ExclusionsAreMarkedAndABadInputIsRefused)
{
    ZBundleEditingBase& editing = *bundle;
    std::vector<ZBundleEditingBase::UndoRecord> records;
    EXPECT_EQ(ZData::DataError::NoError, editing.ExcludeInputRange(0, 3, 5, records));
    EXPECT_TRUE(editing.InputHasExcludedData(0));
    // The excluded samples are 3 to 5. The query 5 to 8 meets them in sample 5 alone, and 6 to 8
    // misses them.
    EXPECT_TRUE(editing.InputRangeHasExclusion(0, 5, 8));
    EXPECT_FALSE(editing.InputRangeHasExclusion(0, 6, 8));
    std::vector<ZBundleEditingBase::RangeRecord> excluded;
    editing.CollectExcludedRanges(0, excluded);
    ASSERT_EQ(1u, excluded.size());
    EXPECT_EQ(3u, excluded[0].first);
    EXPECT_EQ(5u, excluded[0].last);

    records.clear();
    // The changing calls answer a bad index with an error, while the query for input 7 simply
    // answers false.
    EXPECT_EQ(ZData::DataError::InputIndexInvalid, editing.ExcludeInputRange(1, 0, 1, records));
    EXPECT_EQ(ZData::DataError::InputIndexInvalid, editing.SetInputValue(-1, 0, 1.0));
    EXPECT_FALSE(editing.InputHasExcludedData(7));
}
