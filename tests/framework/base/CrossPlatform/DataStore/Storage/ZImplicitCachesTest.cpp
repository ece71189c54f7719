/*
 * Exercises the stores that compute values from an index instead of holding them: an evenly spaced
 * interval store, a model range between two ends, and an index store whose values equal their
 * positions. Many tests use a table of cases, reading a store back through the block read and
 * comparing numbers within a tolerance. Searches turn a key back into an index, and edits succeed
 * where the result still fits the computed grid. Attribute bits such as exclusion are kept beside
 * the computed numbers, so they are checked separately through saving, cloning and conversion.
 * Loading is tested with damaged attributes, where a refusal must also leave a message.
 */
#include "DataStoreTestValues.h"
#include "StagingFolderFixture.h"

#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Storage/ZIndexCache.h"
#include "DataStore/Storage/ZIntervalCache.h"
#include "DataStore/Storage/ZModelRangeCache.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZStringValue.h"

#include "support/MessageCapture.h"

#include <QDomDocument>

#include <algorithm>
#include <cmath>

namespace {

using DataError = ZData::DataError;
using storagetest::kExcluded;
using storagetest::kNone;
using storagetest::kProvisional;

// Reads the whole store with one block read and keeps the raw numbers, so attribute bits are lost
// here and have to be checked separately.
std::vector<double> AllValues(IDataStorage& store)
{
    QVector<ZDataValue> values;
    uint32_t count = store.GetCount();
    EXPECT_EQ(store.GetValues(0, count, values), DataError::NoError);
    std::vector<double> out;
    for (const ZDataValue& v : values)
        out.push_back(v.GetRawValue());
    return out;
}

// Sizes are compared first because the loop indexes both vectors. The tolerance absorbs rounding
// from multiplying a step such as 0.1, which has no exact binary form.
void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << "at " << i;
}

// An interval store of `count` values starting at `start`.
ZIntervalCache Interval(double interval, double start, uint32_t count)
{
    // The append has to come first, since the first appended value fixes the start of the grid.
    // SetCount then lengthens the run without supplying values, which is why even a count near
    // 2^32 can be built this way.
    ZIntervalCache store(interval);
    EXPECT_EQ(store.AppendValue(ZDataValue(start)), DataError::NoError);
    store.SetCount(count);
    return store;
}

TEST(ZIntervalCache, ValuesAndSearchesFollowTheGrid)
{
    ZIntervalCache store = Interval(0.05, 0.0, 10);
    EXPECT_EQ(store.GetDecimalPlaces(), 2);
    ZDataValue v;
    ASSERT_EQ(store.GetValue(3, v), DataError::NoError);
    EXPECT_EQ(v.GetState(), uint32_t(ZDataValue::Real));
    // Compared exactly, so the store must compute index times interval plus start. Adding 0.05
    // three times could round differently.
    EXPECT_EQ(v.GetRawValue(), 3 * 0.05 + 0);
    // Ten values occupy indices 0 to 9, so 10 is the first invalid index.
    EXPECT_EQ(store.GetValue(10, v), DataError::InvalidIndex);

    struct Case
    {
        double key;
        uint32_t value, anywhere, below, above;
    };
    // A key is divided by the interval: 0.12 / 0.05 is 2.4, which is no grid point but lies
    // between indices 2 and 3. 0.6 is grid point 12, past the 10 values, so the plain search
    // misses it while the other searches still answer 12. Keys before the start give no index in
    // any of the searches.
    const Case cases[] = {
        {0.1, 2, 2, 2, 2},
        {0.0999999999999, 2, 2, 2, 2}, // within epsilon below a grid point
        {0.12, kNone, kNone, 2, 3},
        {0.6, kNone, 12, 12, 12}, // beyond the count
        {-0.2, kNone, kNone, kNone, kNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.FindValue(ZDataValue(c.key)), c.value) << c.key;
        EXPECT_EQ(store.FindValueAnywhere(ZDataValue(c.key)), c.anywhere) << c.key;
        EXPECT_EQ(store.FindIndex(ZDataValue(c.key), false, false), c.below) << c.key;
        EXPECT_EQ(store.FindIndex(ZDataValue(c.key), true, false), c.above) << c.key;
    }
    // The last argument confines the search to existing values, so the index 12 found above is now
    // rejected.
    EXPECT_EQ(store.FindIndex(ZDataValue(0.6), false, true), kNone);

    bool found = false;
    EXPECT_EQ(store.FindInsertIndex(ZDataValue(0.2), found), 4u);
    EXPECT_TRUE(found);
    // 0.5 is the next grid point after the last value 0.45, so it can be inserted at index 10, one
    // past the end.
    EXPECT_EQ(store.FindInsertIndex(ZDataValue(0.5), found), 10u);
    EXPECT_FALSE(found);
    // Set to true beforehand to show that a key off the grid returns no index and leaves the flag
    // untouched.
    found = true;
    EXPECT_EQ(store.FindInsertIndex(ZDataValue(0.12), found), kNone);
    EXPECT_TRUE(found);
}

TEST(ZIntervalCache, UnusableIntervalsAndKeysGiveNoIndex)
{
    // With an interval of 0 a key cannot be divided into an index, so searches and extension must
    // give up, even for a key equal to the start.
    ZIntervalCache zero = Interval(0.0, 1.0, 5);
    EXPECT_EQ(zero.FindValue(ZDataValue(1.0)), kNone);
    EXPECT_EQ(zero.FindIndex(ZDataValue(3.0), true, false), kNone);
    EXPECT_EQ(zero.ExtendToValue(ZDataValue(3.0), false), DataError::InvalidValue);
    EXPECT_FALSE(zero.IsStrictlyIncreasing());

    ZIntervalCache backwards = Interval(-0.1, 0.0, 5);
    EXPECT_FALSE(backwards.IsStrictlyIncreasing());
    // At a step of 1e-12 the key 1.0 would be index 1e12, far beyond a 32-bit index. The search
    // must report no index rather than a truncated one, and the failed extension must leave the
    // count at 5.
    ZIntervalCache huge = Interval(1e-12, 0.0, 5);
    EXPECT_EQ(huge.FindValueAnywhere(ZDataValue(1.0)), kNone);
    EXPECT_EQ(huge.ExtendToValue(ZDataValue(1.0), false), DataError::InvalidValue);
    EXPECT_EQ(huge.GetCount(), 5u);
}

TEST(ZIntervalCache, AppendingSetsTheStartOnce)
{
    ZIntervalCache store(0.5);
    // The first value, 7.0, becomes the start. The later numbers add to the count but are
    // otherwise ignored, so index 2 reads 7.0 + 2 * 0.5 = 8.0 and not 99.0. Its excluded bit is
    // still kept.
    const QVector<ZDataValue> values = {ZDataValue(7.0), ZDataValue(1.0), ZDataValue(kExcluded, 99.0),
                                        ZDataValue(3.0), ZDataValue(4.0)};
    ASSERT_EQ(store.AppendValues(values), DataError::NoError);
    EXPECT_EQ(store.GetCount(), 5u);
    ExpectNear(AllValues(store), {7.0, 7.5, 8.0, 8.5, 9.0});
    EXPECT_TRUE(store.HasExcludedValuesIn(2, 2));
    EXPECT_FALSE(store.HasExcludedValuesIn(3, 4));
}

TEST(ZIntervalCache, OnlyTheEndsOfTheRunCanBeDeleted)
{
    struct Case
    {
        uint32_t first, last;
        DataError result;
        uint32_t count;
        double firstValue;
    };
    // Removing 3 to 5 would leave a gap that one start and one interval cannot describe. Removing
    // 0 to 2 moves the start to 1.0 + 3 * 0.1 = 1.3. A last index of 20 is cut to 9, so three
    // values go. A reversed range, or one that begins at the count, is an invalid index.
    const Case cases[] = {
        {3, 5, DataError::InvalidOperation, 10, 1.0}, {0, 2, DataError::NoError, 7, 1.3},
        {7, 20, DataError::NoError, 7, 1.0},          {5, 4, DataError::InvalidIndex, 10, 1.0},
        {10, 12, DataError::InvalidIndex, 10, 1.0},
    };
    for (const Case& c : cases) {
        // Rebuilt for every case, because a successful delete changes both count and start.
        ZIntervalCache store = Interval(0.1, 1.0, 10);
        EXPECT_EQ(store.DeleteRange(c.first, c.last), c.result) << c.first;
        EXPECT_EQ(store.GetCount(), c.count) << c.first;
        ZDataValue v;
        ASSERT_EQ(store.GetValue(0, v), DataError::NoError);
        EXPECT_NEAR(v.GetRawValue(), c.firstValue, 1e-12) << c.first;
    }
    ZIntervalCache store = Interval(0.1, 1.0, 10);
    // Deleting one value follows the same rule: index 4 is inside the run, index 9 is its end.
    EXPECT_EQ(store.DeleteValue(4), DataError::InvalidOperation);
    EXPECT_EQ(store.DeleteValue(9), DataError::NoError);
    EXPECT_EQ(store.GetCount(), 9u);
}

TEST(ZIntervalCache, EditsOffTheGridAreRefused)
{
    ZIntervalCache store = Interval(0.1, 0.0, 5);
    // Index 2 stands for 0.2, so 0.25 would break the even spacing.
    EXPECT_EQ(store.SetValue(2, ZDataValue(0.25)), DataError::InvalidOperation);
    // 0.1 fits index 1 but 0.9 does not fit index 2, and one misfit refuses the block.
    EXPECT_EQ(store.SetValues(1, {ZDataValue(0.1), ZDataValue(0.9)}), DataError::InvalidOperation);
    EXPECT_EQ(store.InsertValue(3, ZDataValue(5.0)), DataError::InvalidOperation);
    EXPECT_EQ(store.GetCount(), 5u);
    // A grid value may carry attribute bits; index 0 moves the whole grid.
    ASSERT_EQ(store.SetValue(2, ZDataValue(kExcluded, 0.2)), DataError::NoError);
    EXPECT_TRUE(store.HasExcludedValues());
    // The other positions follow the new start, so 0.1 at index 1 becomes 1.1.
    ASSERT_EQ(store.SetValue(0, ZDataValue(1.0)), DataError::NoError);
    ExpectNear(AllValues(store), {1.0, 1.1, 1.2, 1.3, 1.4});
    // Inserting at the end works when the value is the next grid point: 1.0 + 5 * 0.1 = 1.5.
    ASSERT_EQ(store.InsertValue(5, ZDataValue(1.5)), DataError::NoError);
    EXPECT_EQ(store.GetCount(), 6u);
}

TEST(ZIntervalCache, ExtendingMarksNewValuesProvisional)
{
    ZIntervalCache store = Interval(0.1, 0.0, 1);
    // 1.0 is grid point 10, so the store grows to 11 values. The ten new ones are provisional and
    // the accepted count stays at 1.
    ASSERT_EQ(store.ExtendToValue(ZDataValue(1.0), true), DataError::NoError);
    EXPECT_EQ(store.GetCount(), 11u);
    EXPECT_EQ(store.GetAcceptedCount(), 1u);
    // The grid grows from its end and cannot reach a value before its start.
    EXPECT_EQ(store.ExtendToValue(ZDataValue(-1.0), true), DataError::InvalidValue);

    uint32_t first = 0, last = 0;
    // The two arguments return the first and last index removed, here 1 to 10, and the accepted
    // value at index 0 stays.
    store.DiscardProvisionalValues(first, last);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(last, 10u);
    EXPECT_EQ(store.GetCount(), 1u);

    ASSERT_EQ(store.ExtendToValue(ZDataValue(0.5), true), DataError::NoError);
    // Accepting keeps the values and reports the run that changed: 0.5 is grid point 5, so indices
    // 1 to 5 join the accepted one.
    store.AcceptProvisionalValues(first, last);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(last, 5u);
    EXPECT_EQ(store.GetAcceptedCount(), 6u);
}

TEST(ZIntervalCache, ExclusionBitsAreReadBackWithTheValues)
{
    ZIntervalCache store = Interval(1.0, 0.0, 6);
    QVector<AttributeRangeChange> runs;
    // The arguments are a start and a count. Ten values from index 2 run past the end of a store
    // of six, so the reported run stops at index 5.
    ASSERT_EQ(store.ExcludeRange(2, 10, runs), DataError::NoError);
    EXPECT_EQ(runs, (QVector<AttributeRangeChange>{{1, 2, 5}}));
    // A start at the count and a count of zero are both refused as invalid, rather than treated as
    // an empty change.
    EXPECT_EQ(store.ExcludeRange(6, 1, runs), DataError::InvalidIndex);
    EXPECT_EQ(store.ExcludeRange(1, 0, runs), DataError::InvalidIndex);
    QVector<ZDataValue> values;
    uint32_t count = 3;
    ASSERT_EQ(store.GetValues(1, count, values), DataError::NoError);
    // The block begins at store index 1, so entry 0 is the included value and entry 1 is index 2,
    // the first excluded one.
    EXPECT_EQ(values[0].GetAttributes(), 0u);
    EXPECT_EQ(values[1].GetAttributes(), kExcluded);
    EXPECT_TRUE(store.HasIncludedValuesIn(0, 5));
    // Here the second argument is a last index, not a count, and one beyond the end is accepted.
    EXPECT_FALSE(store.HasIncludedValuesIn(2, 50));
}

TEST(ZIntervalCache, SaveLoadCloneAndConversionKeepValuesAndBits)
{
    ZIntervalCache store = Interval(0.25, 2.0, 4);
    QVector<AttributeRangeChange> runs;
    ASSERT_EQ(store.ExcludeRange(1, 1, runs), DataError::NoError);

    QDomDocument doc;
    QDomElement element = doc.createElement("Storage");
    store.Save(element);
    // An interval of 0.25 needs two decimal places, and that number is saved with the store.
    EXPECT_EQ(element.attribute("CacheNumSigDigits"), "2");
    ZIntervalCache loaded;
    loaded.Load(element);
    std::unique_ptr<IDataStorage> clone(store.Clone());
    // The cast gives both list entries the same pointer type, so one loop can check the loaded and
    // the cloned store alike.
    for (IDataStorage* copy : {static_cast<IDataStorage*>(&loaded), clone.get()}) {
        ExpectNear(AllValues(*copy), {2.0, 2.25, 2.5, 2.75});
        EXPECT_TRUE(copy->HasExcludedValuesIn(1, 1));
        EXPECT_EQ(copy->GetEpsilon(), 1e-9);
    }

    // The data cache keeps its values in a file, so a staging folder must be set before the
    // conversion. The folder is declared before the cache and is therefore destroyed after it.
    QTemporaryDir staging;
    SetExperimentStagingPath(QDir(staging.path()));
    std::unique_ptr<ZDataCache> cache(store.ToDataCache());
    ASSERT_TRUE(cache);
    ExpectNear(AllValues(*cache), {2.0, 2.25, 2.5, 2.75});
    EXPECT_TRUE(cache->HasExcludedValuesIn(1, 1));
    // Checks that the conversion puts the excluded bit on index 1 without spreading it to its
    // neighbours.
    EXPECT_FALSE(cache->HasExcludedValuesIn(2, 3));
}

TEST(ZIntervalCache, ASavedStoreWithoutAUsablePeriodOrStartIsRefusedWithAMessage)
{
    struct Case
    {
        const char* interval;
        const char* start;
        const char* count;
        uint32_t loaded; // 0: refused
    } cases[] = {
        {"0.25", "2", "4", 4},   {"0", "2", "4", 0},       {"nan", "2", "4", 0},   {"inf", "2", "4", 0},
        {"0.25", "nan", "4", 0}, {"0.25", "-inf", "4", 0}, {nullptr, "2", "4", 0}, {"0", "0", "0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.interval ? c.interval : "(none)") + " " + c.start + " " + c.count);
        QDomDocument doc;
        QDomElement element = doc.createElement("Storage");
        if (c.interval)
            element.setAttribute("IntervalCacheInterval", c.interval);
        element.setAttribute("IntervalCacheStartValue", c.start);
        element.setAttribute("CacheDataCount", c.count);
        // Capturing starts before the load, since the message is issued while loading.
        MessageCapture capture;
        ZIntervalCache loaded;
        loaded.Load(element);
        EXPECT_EQ(loaded.GetCount(), c.loaded);
        // A message must appear exactly when the load is refused, so the accepted row also proves
        // that good data stays quiet.
        EXPECT_EQ(capture.GetLines().filter("interval store").isEmpty(), c.loaded != 0);
        for (uint32_t i = 0; i < loaded.GetCount(); ++i) {
            ZDataValue v;
            ASSERT_EQ(loaded.GetValue(i, v), DataError::NoError);
            // A start or interval that is not a number would spread to the computed values, so
            // whatever was loaded is read back.
            EXPECT_FALSE(std::isnan(v.GetRawValue()));
        }
    }
}

TEST(ZModelRangeCache, ConstructionRules)
{
    struct Case
    {
        std::unique_ptr<ZModelRangeCache> store;
        uint32_t steps;
        double increment;
        bool degenerate;
        std::vector<double> values;
    };
    // Ascending from 0 to 1 by 0.3, three whole steps fit and the last value is 0.9, not 1.
    // Descending from 1 to 0 the last value is the end, 0. An increment of the wrong sign leaves
    // the two ends, with a spacing of 0. An increment of zero or an infinite end marks the range
    // degenerate, and zero steps leaves the end value alone. 1e12 / 1e-6 asks for 1e18 steps,
    // which is cut to the maximum.
    Case cases[] = {
        {ZModelRangeCache::CreateByIncrement(0, 1, 0.3), 3, 0.3, false, {0, 0.3, 0.6, 0.9}},
        {ZModelRangeCache::CreateBySteps(0, 1, 4), 4, 0.25, false, {0, 0.25, 0.5, 0.75, 1}},
        {ZModelRangeCache::CreateByIncrement(0, 1, -0.3), 1, 0.0, false, {0, 1}},
        {ZModelRangeCache::CreateByIncrement(0, 1, 0.0), 1, 0.0, true, {0, 1}},
        {ZModelRangeCache::CreateByIncrement(0, INFINITY, 0.5), 1, 0.5, true, {0, INFINITY}},
        {ZModelRangeCache::CreateByIncrement(1, 0, -0.3), 3, -0.3, false, {1, 0.7, 0.4, 0}},
        {ZModelRangeCache::CreateBySteps(0, 1, 0), 0, 0.0, true, {1}},
        {ZModelRangeCache::CreateByIncrement(0, 1e12, 1e-6), ZModelRangeCache::MaxSteps, 1e-6, false, {}},
    };
    // Taken by reference because the unique pointer makes a case uncopyable.
    for (Case& c : cases) {
        EXPECT_EQ(c.store->GetSteps(), c.steps);
        EXPECT_EQ(c.store->GetSpacing(), c.increment);
        EXPECT_EQ(c.store->IsDegenerate(), c.degenerate);
        // The case cut to the maximum lists no values, so its positions are not read back one by
        // one.
        if (!c.values.empty()) {
            const std::vector<double> values = AllValues(*c.store);
            ASSERT_EQ(values.size(), c.values.size());
            for (size_t i = 0; i < values.size(); ++i) {
                // Infinity minus infinity is not a number, so a tolerance check could not pass for
                // an infinite end.
                if (std::isinf(c.values[i]))
                    EXPECT_EQ(values[i], c.values[i]) << i;
                else
                    EXPECT_NEAR(values[i], c.values[i], 1e-12) << i;
                // Single reads and block reads agree.
                ZDataValue v;
                ASSERT_EQ(c.store->GetValue(uint32_t(i), v), DataError::NoError);
                EXPECT_EQ(v.GetRawValue(), values[i]);
            }
        }
    }
    EXPECT_EQ(ZModelRangeCache::CreateByIncrement(0, 1, 0.3)->GetEpsilon(), 0.01);
}

TEST(ZIntervalCache, BlockReadsOfAHugeStoreAreRefusedNotOverflowed)
{
    // A computed store may count 2^32 - 2 values; reading it whole once
    // overflowed the vector's int size and wrote through a bad pointer.
    ZIntervalCache store = Interval(0.5, 0, 4294967294u);
    ASSERT_EQ(store.GetCount(), 4294967294u);

    // Starts with three entries so that the refusal can be seen to clear the vector as well as the
    // count.
    QVector<ZDataValue> values(3);
    uint32_t count = store.GetCount();
    EXPECT_EQ(store.GetValues(0, count, values), DataError::StorageBufferOverflow);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(values.isEmpty());
    QVector<ZStringValue> texts(2);
    // From index 1 there are 4294967293 values left. Even cut to the store, the request is too
    // long for the vector.
    count = 0xFFFFFFFFu;
    EXPECT_EQ(store.GetStringValues(1, count, texts), DataError::StorageBufferOverflow);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(texts.isEmpty());

    // A block of ordinary size anywhere in the store still reads.
    count = 4;
    // Four values from 4294967290 end at 4294967293, the last valid index.
    EXPECT_EQ(store.GetValues(4294967290u, count, values), DataError::NoError);
    ASSERT_EQ(count, 4u);
    EXPECT_DOUBLE_EQ(values.back().GetRawValue(), 4294967293.0 * 0.5);
}

TEST(ZModelRangeCache, ASavedRangeLongerThanARangeHoldsIsRefusedWithAMessage)
{
    struct Case
    {
        const char* steps;
        uint32_t count; // 0: refused
    } cases[] = {
        {"8", 9},        {"9999999", 10000000}, {"-3", 1},    {"10000000", 0},
        {"42967296", 0}, {"4294967295", 0},     {"1e300", 0}, {"nan", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        QDomDocument doc;
        QDomElement element = doc.createElement("IndependentStorageElement");
        element.setAttribute("ModelRangeCacheBegin", "0");
        element.setAttribute("ModelRangeCacheEnd", "2");
        element.setAttribute("ModelRangeCacheSteps", c.steps);
        MessageCapture capture;
        ZModelRangeCache loaded;
        loaded.Load(element);
        EXPECT_EQ(loaded.IsRefused(), c.count == 0);
        EXPECT_EQ(capture.GetLines().filter("model range").isEmpty(), c.count != 0);
        if (c.count != 0)
            EXPECT_EQ(loaded.GetCount(), c.count);
        else
            EXPECT_LE(loaded.GetCount(), 1u);
    }

    // Ranges built longer than that are cut to it.
    EXPECT_EQ(ZModelRangeCache::CreateBySteps(0, 1, 4294967295u)->GetCount(), ZModelRangeCache::MaxPositions);
    // 1 / 1e-9 asks for a thousand million steps, so a tiny increment reaches the same limit as a
    // huge step count.
    EXPECT_EQ(ZModelRangeCache::CreateByIncrement(0, 1, 1e-9)->GetCount(), ZModelRangeCache::MaxPositions);
}

namespace {

// A model range that remembers the longest run of values computed at once.
class WatchedModelRange : public ZModelRangeCache
{
public:
    // Mutable because the computing method that updates it is const.
    mutable uint32_t longest = 0;

protected:
    void ComputeValues(uint32_t first, uint32_t count, ZDataValue* out) const override
    {
        // Notes the length and then hands over to the base class, so the computed values are
        // unchanged.
        longest = std::max(longest, count);
        ZModelRangeCache::ComputeValues(first, count, out);
    }
};

} // namespace

TEST(ZModelRangeCache, TextReadsComputeTheirNumbersAPieceAtATime)
{
    QDomDocument doc;
    QDomElement element = doc.createElement("IndependentStorageElement");
    element.setAttribute("ModelRangeCacheBegin", "0");
    element.setAttribute("ModelRangeCacheEnd", "10000");
    element.setAttribute("ModelRangeCacheInc", "1");
    element.setAttribute("ModelRangeCacheSteps", "10000");
    WatchedModelRange store;
    store.Load(element);
    QVector<AttributeRangeChange> runs;
    // Two values from 5000 are marked, so bits must turn up at 5000 and 5001 and not at 4999.
    ASSERT_EQ(store.ExcludeRange(5000, 2, runs), DataError::NoError);

    uint32_t count = store.GetCount();
    QVector<ZStringValue> texts;
    ASSERT_EQ(store.GetStringValues(0, count, texts), DataError::NoError);
    ASSERT_EQ(count, 10001u);
    ASSERT_EQ(texts.size(), 10001);
    // The read covers 10001 positions, so computing them in one go would record 10001 here.
    EXPECT_LE(store.longest, 1024u) << "the whole read's numbers are never held at once";
    // The texts are those of single reads, attribute bits included.
    for (uint32_t i : {0u, 255u, 256u, 4999u, 5000u, 5001u, 10000u}) {
        ZStringValue one;
        ASSERT_EQ(store.GetStringValue(i, one), DataError::NoError);
        EXPECT_EQ(texts[int(i)], one) << i;
    }
    // Needed beside the comparison above, which would also hold if both kinds of read lost the
    // bits.
    EXPECT_NE(texts[5000].GetAttributes(), 0u);

    // Past the end, nothing; a read that starts inside is cut to the store.
    count = 5;
    EXPECT_EQ(store.GetStringValues(10001, count, texts), DataError::InvalidIndex);
    EXPECT_TRUE(texts.isEmpty());
    count = 5;
    ASSERT_EQ(store.GetStringValues(9998, count, texts), DataError::NoError);
    // From 9998 the positions 9998, 9999 and 10000 remain, so the count drops from 5 to 3.
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(texts.size(), 3);
}

TEST(ZModelRangeCache, SearchesAndRefusedEdits)
{
    auto store = ZModelRangeCache::CreateBySteps(0, 1, 4);
    struct Case
    {
        double key;
        uint32_t value, below, above;
    };
    // With a spacing of 0.25, 0.6 is 2.4 steps and rounds to 2, while 0.74 is 2.96 steps and
    // rounds to 3. An interval store would find neither. 1.6 is 6.4 steps, so the directional
    // searches answer 6 and 7 although the range has five positions.
    const Case cases[] = {
        // FindValue answers the nearest grid point inside the range.
        {0.5, 2, 2, 2}, {0.6, 2, 2, 3}, {0.74, 3, 2, 3}, {1.6, kNone, 6, 7}, {-0.5, kNone, kNone, kNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store->FindValue(ZDataValue(c.key)), c.value) << c.key;
        EXPECT_EQ(store->FindIndex(ZDataValue(c.key), false, false), c.below) << c.key;
        EXPECT_EQ(store->FindIndex(ZDataValue(c.key), true, false), c.above) << c.key;
    }
    // Confined to existing positions, the 6 found for 1.6 is rejected.
    EXPECT_EQ(store->FindIndex(ZDataValue(1.6), false, true), kNone);
    EXPECT_EQ(store->FindValueAnywhere(ZDataValue(-5.0)), kNone);
    // A range built from its two ends alone finds no position for a value between them.
    EXPECT_EQ(ZModelRangeCache::CreateByRange(0, 1)->FindValue(ZDataValue(0.5)), kNone);

    // Unlike an interval store, a model range refuses appends, a new value at index 0 and deletion
    // from the front, so its positions stay as constructed.
    EXPECT_EQ(store->AppendValue(ZDataValue(2.0)), DataError::InvalidOperation);
    EXPECT_EQ(store->SetValue(0, ZDataValue(2.0)), DataError::InvalidOperation);
    EXPECT_EQ(store->DeleteRange(0, 1), DataError::InvalidOperation);
    EXPECT_EQ(store->GetCount(), 5u);
}

TEST(ZModelRangeCache, PersistenceAndClonesKeepTheRange)
{
    auto store = ZModelRangeCache::CreateByIncrement(0, 1, 0.1);
    QVector<AttributeRangeChange> runs;
    // The range has 11 positions, so five values from index 9 are cut to indices 9 and 10.
    ASSERT_EQ(store->ExcludeRange(9, 5, runs), DataError::NoError);
    EXPECT_EQ(runs, (QVector<AttributeRangeChange>{{1, 9, 10}}));
    QDomDocument doc;
    QDomElement element = doc.createElement("Storage");
    store->Save(element);
    ZModelRangeCache loaded;
    loaded.Load(element);
    EXPECT_EQ(loaded.GetSpacing(), 0.1);
    EXPECT_EQ(loaded.GetSteps(), store->GetSteps());
    EXPECT_TRUE(loaded.HasExcludedValuesIn(10, 10));

    // The increment does not divide this range evenly. A clone rebuilt from the ends and three
    // steps would be spaced by a third and would end at 1 instead of 0.9.
    auto uneven = ZModelRangeCache::CreateByIncrement(0, 1, 0.3);
    std::unique_ptr<IDataStorage> clone(uneven->Clone());
    ExpectNear(AllValues(*clone), {0, 0.3, 0.6, 0.9});
}

TEST(ZIndexCache, WholeNumbersOnly)
{
    ZIndexCache store(5);
    // There is no rounding to the nearest index: 2.5 lies between two entries and is not found.
    EXPECT_EQ(store.FindValue(ZDataValue(2.5)), kNone);
    EXPECT_EQ(store.FindValue(ZDataValue(3.0)), 3u);
    EXPECT_EQ(store.FindValue(ZDataValue(-1.0)), kNone);
    // 1e20 is whole but does not fit a 32-bit index.
    EXPECT_EQ(store.FindValueAnywhere(ZDataValue(1e20)), kNone);
    EXPECT_EQ(store.FindIndex(ZDataValue(2.5), true, false), 3u);
    EXPECT_EQ(store.FindIndex(ZDataValue(2.5), false, false), 2u);
    EXPECT_EQ(store.FindIndex(ZDataValue(-3.0), false, false), kNone);
    // Searching upwards from below the start reaches the first entry, while searching downwards
    // finds nothing.
    EXPECT_EQ(store.FindIndex(ZDataValue(-3.0), true, false), 0u);
    EXPECT_EQ(store.FindIndex(ZDataValue(7.0), false, true), kNone);

    // A whole number at the wrong position is an invalid operation, its own number is accepted
    // without effect, and a fraction is an invalid value.
    EXPECT_EQ(store.SetValue(2, ZDataValue(3.0)), DataError::InvalidOperation);
    EXPECT_EQ(store.SetValue(2, ZDataValue(2.0)), DataError::NoError);
    EXPECT_EQ(store.SetValue(2, ZDataValue(2.5)), DataError::InvalidValue);
    // Inserting 9 at position 9 fills the gap from 5 as well, so the count becomes 10.
    EXPECT_EQ(store.InsertValue(9, ZDataValue(9.0)), DataError::NoError);
    EXPECT_EQ(store.GetCount(), 10u);
    EXPECT_EQ(store.ExtendToValue(ZDataValue(-2.0), false), DataError::InvalidValue);
    // The value 9 is already covered, so the extension succeeds and the count stays as it is.
    ASSERT_EQ(store.ExtendToValue(ZDataValue(9.0), false), DataError::NoError);
    EXPECT_EQ(store.GetCount(), 10u);
    // The last index is cut to the end, so entries 8 and 9 go.
    EXPECT_EQ(store.DeleteRange(8, 100), DataError::NoError);
    EXPECT_EQ(store.GetCount(), 8u);
    ZDataValue v;
    ASSERT_EQ(store.GetValue(7, v), DataError::NoError);
    EXPECT_EQ(v.GetRawValue(), 7.0);

    QDomDocument doc;
    QDomElement element = doc.createElement("Storage");
    // The size is the one attribute set, since the values follow from it.
    element.setAttribute("DataCacheDataSize", "12");
    ZIndexCache loaded;
    loaded.Load(element);
    EXPECT_EQ(loaded.GetCount(), 12u);
}

} // namespace
