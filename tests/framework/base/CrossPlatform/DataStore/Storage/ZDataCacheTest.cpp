/*
 * Tests a store of numeric values with flags, held in a mapped staging file. Stores are reserved
 * before values go in, then filled one by one, in blocks, from strings or by writing records
 * straight into the mapping, and read back with GetValue or GetValues. The tests follow the total
 * count and the count of accepted, meaning non-provisional, values through these changes. The
 * block tests also use the fixture's m_files to make file writes fail and to count them.
 */
#include "DataStoreTestValues.h"
#include "StagingFolderFixture.h"

#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZStringValue.h"

namespace {

using DataError = ZData::DataError;
using storagetest::kExcluded;
using storagetest::kNone;
using storagetest::kProvisional;

class ZDataCacheTest : public StagingFolderTest
{
protected:
    // Returns void because the ASSERT macros need it.
    void Fill(std::initializer_list<double> values, ZDataCache& store)
    {
        ASSERT_TRUE(store.Reserve(0));
        for (double v : values)
            ASSERT_EQ(store.AppendValue(ZDataValue(v)), DataError::NoError);
    }
    // Empty values are shown as -999, so a test that compares the result must not store that
    // number.
    std::vector<double> Values(ZDataCache& store)
    {
        std::vector<double> out;
        for (uint32_t i = 0; i < store.GetCount(); ++i) {
            ZDataValue v;
            EXPECT_EQ(store.GetValue(i, v), DataError::NoError);
            out.push_back(v.IsEmpty() ? -999.0 : v.GetRawValue());
        }
        return out;
    }
    ZDataCache m_store;
};

TEST_F(ZDataCacheTest, OffsetIsAddedOnReadingOnly)
{
    Fill({1.0}, m_store);
    m_store.SetOffset(10.0);
    ZDataValue v;
    ASSERT_EQ(m_store.GetValue(0, v), DataError::NoError);
    EXPECT_EQ(v.GetRawValue(), 11.0);
    QVector<ZDataValue> block;
    // The count goes in as the number wanted and comes back as the number read: 5 are asked for
    // and 1 is there.
    uint32_t count = 5;
    ASSERT_EQ(m_store.GetValues(0, count, block), DataError::NoError);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(block[0].GetRawValue(), 11.0);
    // The search works on values with the offset added, so the stored 1.0 is found as 11.0 only.
    EXPECT_EQ(m_store.FindValue(ZDataValue(11.0)), 0u);
    EXPECT_EQ(m_store.FindValue(ZDataValue(1.0)), kNone);
}

TEST_F(ZDataCacheTest, FindIndexInAnAscendingStore)
{
    Fill({1.0, 2.0, 3.0}, m_store);
    m_store.SetEpsilon(1e-9);
    struct Case
    {
        double key;
        bool roundUp, mustExist;
        uint32_t expected;
    };
    // The key 2.5 lies between indexes 1 and 2, so rounding decides which one is returned.
    // Rounding 3.5 up gives 3, one past the last value, unless the index must exist. Rounding 0.5
    // down finds nothing below. The last key differs from 2.0 by less than the epsilon and counts
    // as equal.
    const Case cases[] = {
        {2.5, false, false, 1}, {2.5, true, false, 2},          {3.5, true, true, kNone},
        {3.5, true, false, 3},  {0.5, false, false, kNone},     {0.5, true, false, 0},
        {2.0, true, true, 1},   {2.0 + 1e-12, false, false, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_store.FindIndex(ZDataValue(c.key), c.roundUp, c.mustExist), c.expected)
            << c.key << " " << c.roundUp << c.mustExist;
    bool found = false;
    // For a new key this is the place that keeps the order; for a key already there it is that
    // value's own index.
    EXPECT_EQ(m_store.FindInsertIndex(ZDataValue(2.5), found), 2u);
    EXPECT_FALSE(found);
    EXPECT_EQ(m_store.FindInsertIndex(ZDataValue(3.0), found), 2u);
    EXPECT_TRUE(found);
    EXPECT_TRUE(m_store.IsStrictlyIncreasing());
}

TEST_F(ZDataCacheTest, UnorderedStoresRefuseSortedSearches)
{
    for (auto values : {std::initializer_list<double>{3.0, 2.0, 1.0}, {1.0, 1.0}, {1.0, 3.0, 2.0}}) {
        // The three lists are descending, with a repeated value, and mixed; each of them breaks
        // the strictly ascending order the searches need.
        ZDataCache store;
        Fill(values, store);
        EXPECT_EQ(store.FindIndex(ZDataValue(2.0), false, false), kNone);
        bool found = true;
        EXPECT_EQ(store.FindInsertIndex(ZDataValue(2.0), found), kNone);
        EXPECT_TRUE(found) << "left as it was";
        EXPECT_FALSE(store.IsStrictlyIncreasing());
    }
    ZDataCache empty;
    bool found = true;
    // An empty store counts as ordered: the key belongs at 0, and found is now written.
    EXPECT_EQ(empty.FindInsertIndex(ZDataValue(2.0), found), 0u);
    EXPECT_FALSE(found);
}

TEST_F(ZDataCacheTest, TheSortOrderFollowsChanges)
{
    Fill({1.0, 2.0, 3.0}, m_store);
    EXPECT_EQ(m_store.FindIndex(ZDataValue(3.0), false, false), 2u);
    ASSERT_EQ(m_store.SetValue(1, ZDataValue(5.0)), DataError::NoError);
    // The values are 1, 5, 3 now. The order found by the first search no longer holds, so it must
    // be checked again after a change; deleting the 5 makes the store searchable once more.
    EXPECT_EQ(m_store.FindIndex(ZDataValue(3.0), false, false), kNone);
    ASSERT_EQ(m_store.DeleteValue(1), DataError::NoError);
    EXPECT_EQ(m_store.FindIndex(ZDataValue(3.0), false, false), 1u);
}

TEST_F(ZDataCacheTest, InsertBeyondTheEndPadsWithEmptyValues)
{
    Fill({1.0, 2.0}, m_store);
    ASSERT_EQ(m_store.InsertValue(5, ZDataValue(9.0)), DataError::NoError);
    // Indexes 2 to 4 are filled with empty values so that 9 lands at index 5. The empty ones count
    // as accepted.
    EXPECT_EQ(m_store.GetCount(), 6u);
    EXPECT_EQ(m_store.GetAcceptedCount(), 6u);
    EXPECT_EQ(Values(m_store), (std::vector<double>{1, 2, -999, -999, -999, 9}));

    ASSERT_EQ(m_store.InsertValues(1, {ZDataValue(7.0), ZDataValue(8.0)}), DataError::NoError);
    EXPECT_EQ(Values(m_store), (std::vector<double>{1, 7, 8, 2, -999, -999, -999, 9}));
}

TEST_F(ZDataCacheTest, ReplaceAndBlockWritesPastTheEnd)
{
    Fill({1.0, 2.0, 3.0}, m_store);
    // Replacing a single value does not extend the store, not even by one at the end.
    EXPECT_EQ(m_store.SetValue(3, ZDataValue(1.0)), DataError::InvalidIndex);
    ASSERT_EQ(m_store.SetValue(0, ZDataValue(kProvisional, 5.0)), DataError::NoError);
    // The provisional value takes the place of an accepted one, so 3 becomes 2.
    EXPECT_EQ(m_store.GetAcceptedCount(), 2u);
    // A block may run over the end: 6 replaces index 2 and 7 is added as index 3. The next block
    // starts at 6, which leaves a gap of two empty values at 4 and 5.
    ASSERT_EQ(m_store.SetValues(2, {ZDataValue(6.0), ZDataValue(7.0)}), DataError::NoError);
    EXPECT_EQ(Values(m_store), (std::vector<double>{5, 2, 6, 7}));
    ASSERT_EQ(m_store.SetValues(6, {ZDataValue(8.0)}), DataError::NoError);
    EXPECT_EQ(Values(m_store), (std::vector<double>{5, 2, 6, 7, -999, -999, 8}));
    EXPECT_EQ(m_store.GetAcceptedCount(), 6u);
}

TEST_F(ZDataCacheTest, EmptyValuesAtTheEndAreTrimmedUnlessKept)
{
    for (bool keep : {false, true}) {
        ZDataCache store(keep);
        Fill({1.0}, store);
        ASSERT_EQ(store.InsertValue(3, ZDataValue(4.0)), DataError::NoError); // 1, e, e, 4
        ASSERT_EQ(store.SetValue(3, ZDataValue()), DataError::NoError);
        // Emptying the last value leaves 1 followed by three empty ones. Without keep all three
        // are cut, not only the one just written.
        EXPECT_EQ(store.GetCount(), keep ? 4u : 1u) << keep;
    }
}

TEST_F(ZDataCacheTest, DeletionsMoveLaterValuesDown)
{
    Fill({0, 1, 2, 3, 4, 5}, m_store);
    EXPECT_EQ(m_store.DeleteValue(6), DataError::InvalidIndex);
    ASSERT_EQ(m_store.DeleteValue(0), DataError::NoError);
    // Both ends are inclusive: from 1, 2, 3, 4, 5 this removes 2 and 3.
    ASSERT_EQ(m_store.DeleteRange(1, 2), DataError::NoError);
    EXPECT_EQ(Values(m_store), (std::vector<double>{1, 4, 5}));
    EXPECT_EQ(m_store.DeleteRange(2, 1), DataError::InvalidIndex);
    // The start must be an existing index, and 3 equals the count. Only the end may lie beyond the
    // store, where it is cut back, as in the next call.
    EXPECT_EQ(m_store.DeleteRange(3, 9), DataError::InvalidIndex);
    ASSERT_EQ(m_store.DeleteRange(1, 100), DataError::NoError);
    EXPECT_EQ(Values(m_store), (std::vector<double>{1}));
    EXPECT_EQ(m_store.GetAcceptedCount(), 1u);
}

TEST_F(ZDataCacheTest, ProvisionalValuesAreAcceptedOrDiscardedAsABlock)
{
    ASSERT_TRUE(m_store.Reserve(0));
    for (uint32_t flags : {kProvisional, kProvisional, 0u, kProvisional})
        ASSERT_EQ(m_store.AppendValue(ZDataValue(flags, 1.0)), DataError::NoError);
    EXPECT_EQ(m_store.GetAcceptedCount(), 1u);
    uint32_t first = 0, last = 0;
    // Removes the first provisional run only, indexes 0 and 1. The accepted value moves to 0 and
    // the provisional one behind it to 1, where the next call accepts it.
    m_store.DiscardProvisionalValues(first, last);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(last, 1u);
    EXPECT_EQ(m_store.GetCount(), 2u);
    m_store.AcceptProvisionalValues(first, last);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(last, 1u);
    EXPECT_EQ(m_store.GetAcceptedCount(), 2u);
    m_store.AcceptProvisionalValues(first, last);
    // With no provisional value left the bounds are reported as kNone.
    EXPECT_EQ(first, kNone);
}

TEST_F(ZDataCacheTest, ExclusionReportsTheRunsThatChanged)
{
    ASSERT_TRUE(m_store.Reserve(0));
    for (uint32_t flags : {0u, kExcluded, 0u, 0u, 0u})
        ASSERT_EQ(m_store.AppendValue(ZDataValue(flags, 1.0)), DataError::NoError);
    QVector<AttributeRangeChange> runs;
    ASSERT_EQ(m_store.ExcludeRange(0, 4, runs), DataError::NoError);
    // Index 1 was excluded before and splits the report. Index 4 is not changed by the range 0 to
    // 4, and it is what makes the check over 0 to 10 find an included value.
    EXPECT_EQ(runs, (QVector<AttributeRangeChange>{{1, 0, 0}, {1, 2, 3}}));
    EXPECT_TRUE(m_store.HasIncludedValuesIn(0, 10));
    EXPECT_FALSE(m_store.HasIncludedValuesIn(0, 3));
    runs.clear();
    ASSERT_EQ(m_store.IncludeRange(1, 100, runs), DataError::NoError);
    EXPECT_EQ(runs, (QVector<AttributeRangeChange>{{2, 1, 3}}));
    // Index 0 was outside the included range and is still excluded.
    EXPECT_TRUE(m_store.HasExcludedValues());
    EXPECT_FALSE(m_store.HasExcludedValuesIn(1, 4));
    EXPECT_FALSE(m_store.HasExcludedValuesIn(1, kNone));
    EXPECT_EQ(m_store.ExcludeRange(5, 1, runs), DataError::InvalidIndex);
}

TEST_F(ZDataCacheTest, AppendDoublesTakesEveryStrideWithTheAttributes)
{
    const double samples[] = {1, 10, 2, 20, 3, 30, 4};
    ASSERT_TRUE(m_store.Reserve(0));
    // With a stride of 2 the values come from offsets 0, 2, 4 and 6, so seven doubles give four
    // values.
    ASSERT_EQ(m_store.AppendDoubles(samples, samples + 7, 4, 2, kProvisional | 0x3), DataError::NoError);
    EXPECT_EQ(Values(m_store), (std::vector<double>{1, 2, 3, 4}));
    ZDataValue v;
    ASSERT_EQ(m_store.GetValue(3, v), DataError::NoError);
    // The low bits 0x3 passed in do not reach the value, which carries its own Real state beside
    // the provisional flag.
    EXPECT_EQ(v.GetFlags(), kProvisional | ZDataValue::Real);
    EXPECT_EQ(m_store.GetAcceptedCount(), 0u);
    // The room comes from the doubles, not from a count that is too small.
    ASSERT_EQ(m_store.AppendDoubles(samples, samples + 7, 1, 1, 0), DataError::NoError);
    // The count argument says 1, yet all seven doubles are added to the four already there. A
    // stride of 0 would never reach the end and is refused.
    EXPECT_EQ(m_store.GetCount(), 11u);
    EXPECT_EQ(m_store.AppendDoubles(samples, samples + 7, 7, 0, 0), DataError::InvalidValue);
}

TEST_F(ZDataCacheTest, StringsAreParsedAndFormatted)
{
    ASSERT_TRUE(m_store.Reserve(0));
    ASSERT_EQ(m_store.AppendStringValue(ZStringValue(QStringLiteral("2.5"))), DataError::NoError);
    // Text that is not a number is stored as an empty value and is no error, so the next value
    // still gets index 2.
    ASSERT_EQ(m_store.AppendStringValue(ZStringValue(QStringLiteral("abc"))), DataError::NoError);
    ASSERT_EQ(m_store.AppendValue(ZDataValue(1.0)), DataError::NoError);
    ZStringValue text;
    ASSERT_EQ(m_store.GetStringValue(0, text), DataError::NoError);
    EXPECT_EQ(ZDataValue(text).GetRawValue(), 2.5);
    ZDataValue v;
    ASSERT_EQ(m_store.GetValue(1, v), DataError::NoError);
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(m_store.GetStringValue(3, text), DataError::InvalidIndex);
    // The failed read has cleared the text left from index 0.
    EXPECT_TRUE(text.Text().isEmpty());
    EXPECT_EQ(m_store.AppendStringValues({text}), DataError::InvalidOperation);
}

TEST_F(ZDataCacheTest, RecordsWrittenStraightIntoTheMappingAreAdopted)
{
    ASSERT_TRUE(m_store.Reserve(0));
    ASSERT_EQ(m_store.AppendValue(ZDataValue(1.0)), DataError::NoError);
    // The place where the next record belongs. Writing there does not change the store until the
    // records are adopted.
    uchar* end = m_store.EndOfData();
    ZDataValue::WriteRecord(end, 2.0, kProvisional);
    ZDataValue::WriteRecord(end + 12, 3.0, 0);
    // Each record takes 12 bytes, so 24 bytes add two values. Their flags are looked at too: one
    // is provisional, which leaves two accepted out of three.
    m_store.AdoptRecords(end, end + 24);
    EXPECT_EQ(m_store.GetCount(), 3u);
    EXPECT_EQ(m_store.GetAcceptedCount(), 2u);
    EXPECT_EQ(m_store.EndOfData(), end + 24);
    // Cuts the store to the first two records and counts the accepted ones again; the second is
    // the provisional one.
    m_store.SetCountFromRecords(2);
    EXPECT_EQ(m_store.GetCount(), 2u);
    EXPECT_EQ(m_store.GetAcceptedCount(), 1u);
}

TEST_F(ZDataCacheTest, AppendsFollowRecordsCountedStraightFromTheMapping)
{
    ASSERT_TRUE(m_store.Reserve(0));
    uchar* begin = m_store.EndOfData();
    for (int i = 0; i < 3; ++i)
        ZDataValue::WriteRecord(begin + i * ZDataValue::RecordSize, 10.0 + i, 0);
    m_store.SetCountFromRecords(3);
    // The append must continue behind the three counted records. Were the end of the data not
    // moved along, 13 would overwrite 10.
    ASSERT_EQ(m_store.AppendValue(ZDataValue(13.0)), DataError::NoError);
    QVector<ZDataValue> values;
    uint32_t count = 10;
    ASSERT_EQ(m_store.GetValues(0, count, values), DataError::NoError);
    ASSERT_EQ(count, 4u);
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_EQ(values[int(i)].GetRawValue(), 10.0 + i) << "at " << i;
}

// A block appended from plain memory lands as the same values appended one
// by one would: small blocks through the mapping, large ones through the
// file, and through the mapping again when the file write fails; with the
// writer's own count of the provisional values or without.
TEST_F(ZDataCacheTest, AppendValueArrayStoresWhatSingleAppendsWould)
{
    struct Case
    {
        const char* name;
        uint32_t existing;
        uint32_t count;
        bool failWrite;
        // Write requests expected on the file. Failed ones count too, so the rows with failWrite
        // expect the same number as those without.
        int fileWrites;
    };
    const Case cases[] = {
        {"empty block", 3, 0, false, 0},
        {"small block after values", 3, 7, false, 0},
        {"large block through the file", 5, 20000, false, 1},
        {"large block when the file write fails", 5, 20000, true, 1},
        {"large block into an empty store", 0, 6000, false, 1},
        {"block over several slices", 2, 400000, false, 2},
        {"block over several slices when the file writes fail", 2, 400000, true, 2},
    };
    for (const Case& c : cases)
        for (const bool counted : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(counted ? "provisional values counted by the writer" : "counted by the store");
            // The same values go into both stores, in one block here and singly into the
            // reference, which then supplies the expected result.
            ZDataCache store;
            ZDataCache reference;
            ASSERT_TRUE(store.Reserve(0));
            ASSERT_TRUE(reference.Reserve(0));
            for (uint32_t i = 0; i < c.existing; ++i) {
                ASSERT_EQ(store.AppendValue(ZDataValue(-double(i))), DataError::NoError);
                ASSERT_EQ(reference.AppendValue(ZDataValue(-double(i))), DataError::NoError);
            }
            std::vector<ZDataValue> block;
            uint32_t provisional = 0;
            for (uint32_t i = 0; i < c.count; ++i) {
                ZDataValue value(0.5 * i);
                if (i % 3 == 1)
                    value.AddAttributes(kProvisional);
                // Index 4 meets both conditions, and the fresh empty value replaces the
                // provisional one. So the provisional values are counted from the final flags. In
                // the block of 6000 the last index, 5999, is 4 modulo 11, so that block ends with
                // an empty value.
                if (i % 11 == 4)
                    value = ZDataValue();
                provisional += (value.GetFlags() & kProvisional) != 0 ? 1 : 0;
                block.push_back(value);
                ASSERT_EQ(reference.AppendValue(value), DataError::NoError);
            }
            // Set just before the call so that only writes made by the block append fail or are
            // counted.
            m_files.failWrite = c.failWrite;
            m_files.writeRequests = 0;
            ASSERT_EQ(counted ? store.AppendCountedValueArray(block.data(), c.count, provisional)
                              : store.AppendValueArray(block.data(), c.count),
                      DataError::NoError);
            m_files.failWrite = false;
            EXPECT_EQ(m_files.writeRequests, c.fileWrites);
            ASSERT_EQ(store.GetCount(), reference.GetCount());
            EXPECT_EQ(store.GetAcceptedCount(), reference.GetAcceptedCount());
            for (uint32_t i = 0; i < store.GetCount(); ++i) {
                ZDataValue got;
                ZDataValue want;
                ASSERT_EQ(store.GetValue(i, got), DataError::NoError);
                ASSERT_EQ(reference.GetValue(i, want), DataError::NoError);
                ASSERT_EQ(got.GetFlags(), want.GetFlags()) << "at " << i;
                ASSERT_EQ(got.GetRawValue(), want.GetRawValue()) << "at " << i;
            }
            // Appends go on after the block.
            ASSERT_EQ(store.AppendValue(ZDataValue(77.0)), DataError::NoError);
            // Finding 77 at the last index shows that the end of the data was moved behind the
            // block, whichever way it was written.
            ZDataValue last;
            ASSERT_EQ(store.GetValue(store.GetCount() - 1, last), DataError::NoError);
            EXPECT_EQ(last.GetRawValue(), 77.0);
        }
}

// A writer's count larger than its block cannot be right: the store counts
// the block itself rather than take it.
TEST_F(ZDataCacheTest, AProvisionalCountBeyondTheBlockIsCountedAnew)
{
    ASSERT_TRUE(m_store.Reserve(0));
    ZDataValue provisional(2.0);
    provisional.AddAttributes(kProvisional);
    const std::vector<ZDataValue> block = {ZDataValue(1.0), provisional, ZDataValue(3.0)};
    ASSERT_EQ(m_store.AppendCountedValueArray(block.data(), 3, 4), DataError::NoError);
    EXPECT_EQ(m_store.GetCount(), 3u);
    // One of the three values is provisional, so a fresh count leaves two accepted.
    EXPECT_EQ(m_store.GetAcceptedCount(), 2u);
}

TEST_F(ZDataCacheTest, AppendValueArrayRefusesAMissingArrayAndKeepsTheStore)
{
    Fill({1.0, 2.0}, m_store);
    // The pointer alone does not decide this: an empty vector may also hand over a null pointer,
    // and the empty block above has to succeed.
    EXPECT_EQ(m_store.AppendValueArray(nullptr, 4), DataError::InvalidValue);
    EXPECT_EQ(Values(m_store), (std::vector<double>{1.0, 2.0}));
}

} // namespace
