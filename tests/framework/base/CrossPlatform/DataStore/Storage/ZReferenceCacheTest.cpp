/*
 * Tests a store that mixes plain numbers with references into another data source. A reference is
 * a value with a marker bit whose number is an index in the source, and reading it returns the
 * source's value at that index. The fixture fills a fake source with 100 to 103, and the caches
 * are given a pointer to it. The tests cover reading, searching, references the source cannot
 * satisfy, a cache with no source, and the life of the file behind a cache.
 */
#include "DataStoreTestValues.h"
#include "StagingFolderFixture.h"

#include "DataStore/Storage/ZIndexCache.h"
#include "DataStore/Storage/ZReferenceCache.h"
#include "DataStore/Values/ZDataValue.h"
#include "fakes/FakeDataRead.h"

#include <QFileInfo>

namespace {

using DataError = ZData::DataError;
using storagetest::kNone;

// The number is a position in the source and not a value, so Ref(3) reads as 103 with the
// fixture's source.
ZDataValue Ref(double sourceIndex)
{
    return ZDataValue(ZDataValue::ReferenceBit, sourceIndex);
}

class ZReferenceCacheTest : public StagingFolderTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first, so its staging preparation is done before a test creates a
        // cache.
        StagingFolderTest::SetUp();
        for (double v : {100.0, 101.0, 102.0, 103.0})
            m_source.values.append(ZDataValue(v));
    }
    // Caches receive a pointer to this member. They are local to the test bodies, so they are
    // destroyed before it.
    FakeDataRead m_source;
};

TEST_F(ZReferenceCacheTest, ReferencesReadThroughTheSource)
{
    ZReferenceCache cache(&m_source);
    ASSERT_TRUE(cache.Reserve(0));
    ASSERT_EQ(cache.AppendValues({ZDataValue(5.0), Ref(3), ZDataValue(7.0)}), DataError::NoError);
    std::vector<double> read;
    for (uint32_t i = 0; i < 3; ++i) {
        ZDataValue v;
        ASSERT_EQ(cache.GetValue(i, v), DataError::NoError);
        read.push_back(v.GetRawValue());
    }
    EXPECT_EQ(read, (std::vector<double>{5.0, 103.0, 7.0}));

    QVector<ZDataValue> block;
    // Asks for more than the three entries to see the count cut to what was read.
    uint32_t count = 10;
    ASSERT_EQ(cache.GetValues(0, count, block), DataError::NoError);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(block[1].GetRawValue(), 103.0);
}

// The index store (computed) and the reference store (mapped) keep no
// excluded bits: both refuse exclusion and find nothing excluded or included.
TEST_F(ZReferenceCacheTest, StoresWithoutExcludedBitsRefuseExclusion)
{
    ZReferenceCache references(&m_source);
    ASSERT_TRUE(references.Reserve(0));
    ASSERT_EQ(references.AppendValues({ZDataValue(5.0), Ref(3), ZDataValue(7.0)}), DataError::NoError);
    ZIndexCache indices(3);
    // The list type is spelled out because the two pointers have different types, from which none
    // could be deduced.
    for (IDataStorage* store : std::initializer_list<IDataStorage*>{&references, &indices}) {
        SCOPED_TRACE(store->GetStorageType());
        QVector<AttributeRangeChange> runs;
        EXPECT_EQ(store->ExcludeRange(0, 2, runs), DataError::InvalidOperation);
        EXPECT_EQ(store->IncludeRange(0, 2, runs), DataError::InvalidOperation);
        EXPECT_TRUE(runs.isEmpty());
        EXPECT_FALSE(store->HasExcludedValues());
        EXPECT_FALSE(store->HasExcludedValuesIn(0, 2));
        // Refers to values marked as included by the store, so it is false although three values
        // exist.
        EXPECT_FALSE(store->HasIncludedValuesIn(0, 2));
        ZDataValue v;
        ASSERT_EQ(store->GetValue(0, v), DataError::NoError);
        EXPECT_FALSE(v.HasAttributes(ZDataValue::ExcludedBit));
    }
}

TEST_F(ZReferenceCacheTest, ReferencesBeyondTheSourceAreDroppedAtTheEndAndEmptiedBefore)
{
    ZReferenceCache cache(&m_source);
    ASSERT_TRUE(cache.Reserve(0));
    // The source has indices 0 to 3. Ref(9) comes before usable entries, so it is kept as an empty
    // value and the later positions do not shift. The last three references are all out of range
    // with nothing usable after them, so the block read shortens from 7 to 4.
    ASSERT_EQ(cache.AppendValues({Ref(9), Ref(1), ZDataValue(1.0), Ref(2), Ref(8), Ref(-4), Ref(12)}),
              DataError::NoError);
    QVector<ZDataValue> block;
    uint32_t count = 7;
    ASSERT_EQ(cache.GetValues(0, count, block), DataError::NoError);
    ASSERT_EQ(count, 4u);
    ASSERT_EQ(block.size(), 4);
    EXPECT_TRUE(block[0].IsEmpty());
    EXPECT_EQ(block[1].GetRawValue(), 101.0);
    EXPECT_EQ(block[2].GetRawValue(), 1.0);
    EXPECT_EQ(block[3].GetRawValue(), 102.0);
}

TEST_F(ZReferenceCacheTest, WithoutASourceReferencesAreUninitialised)
{
    ZReferenceCache cache(nullptr);
    ASSERT_EQ(cache.AppendValue(Ref(1)), DataError::NoError);
    // A plain number needs no source, so it stays readable. Its provisional bit keeps it out of
    // the accepted count.
    ASSERT_EQ(cache.AppendValue(ZDataValue(ZDataValue::ProvisionalBit, 2.0)), DataError::NoError);
    ZDataValue v;
    EXPECT_EQ(cache.GetValue(0, v), DataError::UnitializedStorage);
    EXPECT_EQ(cache.GetValue(1, v), DataError::NoError);
    QVector<ZDataValue> block;
    uint32_t count = 2;
    // One reference in the block is enough to fail the whole read.
    EXPECT_EQ(cache.GetValues(0, count, block), DataError::UnitializedStorage);
    EXPECT_EQ(cache.GetAcceptedCount(), 1u);
}

TEST_F(ZReferenceCacheTest, FindsReferencesInBothDirections)
{
    ZReferenceCache cache(&m_source);
    ASSERT_TRUE(cache.Reserve(0));
    ASSERT_EQ(cache.AppendValues({ZDataValue(0.5), Ref(1), Ref(3), ZDataValue(0.7), Ref(3), ZDataValue(0.9)}),
              DataError::NoError);
    // Source index 3 is referenced at positions 2 and 4, and the later position is returned.
    EXPECT_EQ(cache.FindReference(3.0), 4u);
    EXPECT_EQ(cache.FindReference(2.0), kNone);
    // Starts at a position in the cache and returns the source index of the nearest reference in
    // the given direction, true meaning forwards. From position 3, a plain number, the next
    // reference is at 4 and points to 3.
    EXPECT_EQ(cache.FindReferencedIndex(3, true), 3u);
    EXPECT_EQ(cache.FindReferencedIndex(5, true), kNone);
    EXPECT_EQ(cache.FindReferencedIndex(0, false), kNone);
    // A start beyond the end still works backwards, where the last reference is found, but finds
    // nothing forwards.
    EXPECT_EQ(cache.FindReferencedIndex(99, false), 3u);
    EXPECT_EQ(cache.FindReferencedIndex(99, true), kNone);

    ASSERT_EQ(cache.DeleteRange(1, 2), DataError::NoError);
    EXPECT_EQ(cache.GetCount(), 4u);
    EXPECT_EQ(cache.FindReference(1.0), kNone);
    // With positions 1 and 2 gone, the reference that stood at 4 has moved to 2.
    EXPECT_EQ(cache.FindReference(3.0), 2u);
}

TEST_F(ZReferenceCacheTest, NeitherSavedNorClonedAndItsFileGoesWithIt)
{
    // Declared outside the block so that the path can still be checked after the cache is
    // destroyed.
    QString path;
    {
        ZReferenceCache cache(&m_source);
        ASSERT_EQ(cache.AppendValue(Ref(0)), DataError::NoError);
        path = StagingPath(cache.GetFileName());
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(cache.Clone(), nullptr);
        QDomElement element = NewElement();
        cache.Save(element);
        // Saving leaves the element without attributes, so nothing of the references reaches the
        // document.
        EXPECT_TRUE(element.attributes().isEmpty());
        EXPECT_EQ(cache.SetValue(0, ZDataValue(1.0)), DataError::InvalidOperation);
    }
    // Leaving the block destroyed the cache, and its file must be gone with it.
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
