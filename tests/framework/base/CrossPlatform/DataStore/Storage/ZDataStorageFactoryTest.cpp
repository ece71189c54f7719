/*
 * Checks how a storage factory sizes, builds and copies value stores. Tests that create data
 * caches run on the staging folder fixture, while the capacity and interval checks are plain
 * tests. Stores come back through a base pointer, so the tests cast to the file-backed base class
 * to see its capacity and flags. A look-alike is built from an existing store: it takes over kind
 * and settings, and holds values just where those follow from the settings themselves.
 */
#include "StagingFolderFixture.h"

#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "DataStore/Storage/ZIntervalCache.h"
#include "DataStore/Storage/ZModelRangeCache.h"
#include "DataStore/Storage/ZStringCache.h"

#include <cmath>

namespace {

using ZDataStorageFactoryTest = StagingFolderTest;

// Capacity is a span of time divided by the period, and the span shrinks as sampling gets faster.
// Outside burst mode the expected counts cover 120 s at periods 0.02 and 1.0, 60 s at 0.004 and 30
// s at 0.001 and 0.0005.
TEST(DataStorageCapacityTest, InitialCapacityFollowsTheSamplingPeriod)
{
    struct Case
    {
        double period;
        bool burst;
        int mode;
        uint32_t expected;
    };
    // At 0.00001 a span of 30 s would need 3000000 samples, so the result stops at 1000000. Zero
    // and negative periods give that same ceiling instead of a division by zero or a negative
    // count. Burst at 0.02 covers 30 s, which is 1500 samples.
    const Case cases[] = {
        {0.02, false, 1, 6000},    {0.004, false, 1, 15000},     {0.0005, false, 1, 60000},
        {0.001, false, 1, 30000},  {0.00001, false, 1, 1000000}, {1.0, false, 1, 120},
        {0.02, true, 1, 1500},     {0.00001, true, 2, 10},       {0.0, false, 1, 1000000},
        {-0.5, false, 1, 1000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZDataStorageFactory::InitialSampleCapacity(c.period, c.burst, c.mode), c.expected)
            << c.period << " burst " << c.burst << " mode " << c.mode;
}

TEST(DataStorageIntervalTest, AnIntervalStoreNeedsAFiniteNonZeroPeriod)
{
    // Negative zero is listed on its own because it compares equal to zero but has a different bit
    // pattern.
    for (double period : {0.0, -0.0, std::nan(""), HUGE_VAL, -HUGE_VAL})
        EXPECT_EQ(ZDataStorageFactory::CreateIntervalCache(period), nullptr) << period;
    // The constructor accepts a zero period that the factory refuses, so copying such a store has
    // to fail as well.
    ZIntervalCache periodless(0.0);
    EXPECT_EQ(ZDataStorageFactory::CreateStorageLike(periodless), nullptr);
    // A negative period is accepted: finite and non-zero is the whole condition.
    for (double period : {0.05, -0.5}) {
        auto store = ZDataStorageFactory::CreateIntervalCache(period);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetSpacing(), period);
    }
}

TEST_F(ZDataStorageFactoryTest, FileStoresAreReservedAndTuned)
{
    auto numeric =
        ZDataStorageFactory::CreateDataCache(ZDataStorageFactory::NumericKind, 5000, 1e-9, false, true);
    ASSERT_NE(numeric, nullptr);
    EXPECT_EQ(numeric->GetStorageType(), int(IDataStorage::DataCache));
    EXPECT_EQ(numeric->GetEpsilon(), 1e-9);
    // The factory returns the general interface, so the cast also proves that the store is
    // file-backed.
    auto* file = dynamic_cast<ZStorageCacheBase*>(numeric.get());
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->IsTemporary());
    // Room is reserved at 12 bytes a value, so 5000 values need 60000 bytes before anything is
    // appended.
    EXPECT_EQ(file->GetCapacityBytes(), 5000u * 12u);

    auto strings =
        ZDataStorageFactory::CreateDataCache(ZDataStorageFactory::StringKind, 10, 1e-9, true, false);
    ASSERT_NE(strings, nullptr);
    EXPECT_TRUE(strings->IsStringStorage());
    // A kind of 0 gives a null pointer, which callers have to check for.
    EXPECT_EQ(ZDataStorageFactory::CreateDataCache(0, 10, 1e-9, false, false), nullptr);
}

TEST_F(ZDataStorageFactoryTest, LookAlikeStoresKeepKindAndSettingsButNoValues)
{
    auto original =
        ZDataStorageFactory::CreateDataCache(ZDataStorageFactory::NumericKind, 10, 1e-6, true, true);
    // Three values go into the original so that the copy's count of 0 means something.
    for (int i = 0; i < 3; ++i)
        original->AppendValue(ZDataValue(double(i)));
    auto copy = ZDataStorageFactory::CreateStorageLike(*original);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetStorageType(), int(IDataStorage::DataCache));
    EXPECT_EQ(copy->GetCount(), 0u);
    EXPECT_EQ(copy->GetEpsilon(), 1e-6);
    auto* file = dynamic_cast<ZStorageCacheBase*>(copy.get());
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->IsTemporary());
    EXPECT_TRUE(file->IsKeepTrailingEmpty());

    auto interval = ZDataStorageFactory::CreateIntervalCache(0.05);
    EXPECT_EQ(ZDataStorageFactory::CreateStorageLike(*interval)->GetSpacing(), 0.05);
    auto range = ZDataStorageFactory::CreateModelRangeCacheBySteps(0.0, 2.0, 4);
    auto rangeCopy = ZDataStorageFactory::CreateStorageLike(*range);
    ASSERT_NE(rangeCopy, nullptr);
    // A model range computes its positions from its settings, so its copy is not empty: 4 steps
    // from 0 to 2 give 5 positions spaced 0.5 apart.
    EXPECT_EQ(rangeCopy->GetCount(), 5u);
    EXPECT_EQ(rangeCopy->GetSpacing(), 0.5);
    auto index = ZDataStorageFactory::CreateIndexCache();
    EXPECT_EQ(ZDataStorageFactory::CreateStorageLike(*index)->GetStorageType(),
              int(IDataStorage::IndexCache));
    auto strings =
        ZDataStorageFactory::CreateDataCache(ZDataStorageFactory::StringKind, 10, 1e-9, false, false);
    EXPECT_TRUE(ZDataStorageFactory::CreateStorageLike(*strings)->IsStringStorage());
}

} // namespace
