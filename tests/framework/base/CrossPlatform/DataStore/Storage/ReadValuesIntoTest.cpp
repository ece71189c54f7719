/*
 * Compares the three ways to read a block of records from a data store. A table builds one store
 * of each kind, and each is read over many ranges: GetValues serves as the reference for
 * ReadValuesInto, which in turn is the reference for ReadSplitInto with its separate value and
 * flag arrays. Output buffers are longer than the read and prefilled with a pattern, so a write
 * past the delivered count shows up. Further tests use a numeric store with known contents to
 * check offsets, flags and the plain marker.
 */
#include "DataStoreTestValues.h"
#include "StagingFolderFixture.h"

#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Storage/ZIndexCache.h"
#include "DataStore/Storage/ZIntervalCache.h"
#include "DataStore/Storage/ZModelRangeCache.h"
#include "DataStore/Storage/ZReferenceCache.h"
#include "DataStore/Storage/ZStringCache.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZStringValue.h"
#include "fakes/FakeDataRead.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

using DataError = ZData::DataError;
using storagetest::kExcluded;
using storagetest::kProvisional;
// Serves both as a count without limit in read requests and as the mark for a store that has no
// index to check for attribute bits.
constexpr uint32_t kAll = 0xFFFFFFFFu;

// What a block read must leave alone past the values it delivers.
const ZDataValue kSentinel = ZDataValue::FromRaw(0xDEADBEEFu, 7.25);

// Compares the stored bytes, flags included. With == a NaN would differ from itself, and 0.0 and
// -0.0 would pass as the same.
bool SameBits(const ZDataValue& a, const ZDataValue& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A store of each kind, holding attribute bits where the kind keeps them; marked is
// an index whose value must carry the bits `bits` (0 for none).
struct StoreCase
{
    const char* name;
    // Builds a fresh store on each call. The source is used only by the reference store, which
    // keeps the pointer, so it must outlive the store.
    std::function<std::unique_ptr<IDataStorage>(FakeDataRead*)> make;
    uint32_t marked;
    uint32_t bits;
};

// A failed ASSERT leaves only this helper and not its caller, so the store is still handed on
// while the test is marked as failed.
void Exclude(IDataStorage& store, uint32_t first, uint32_t count)
{
    QVector<AttributeRangeChange> changes;
    ASSERT_EQ(store.ExcludeRange(first, count, changes), DataError::NoError);
}

// Builds ten records: real numbers at 0 to 6, an imaginary at 7, an empty one at 8 and a
// provisional one at 9, with 2 to 4 excluded. EXPECT is used because ASSERT cannot appear in a
// function that returns a value.
std::unique_ptr<IDataStorage> NumericStore(double offset)
{
    auto store = std::make_unique<ZDataCache>(true);
    const double xs[] = {1.5, -2.0, 3.25, 4.0, 5.5, 6.0, 7.75};
    for (double x : xs)
        EXPECT_EQ(store->AppendValue(ZDataValue(x)), DataError::NoError);
    EXPECT_EQ(store->AppendValue(ZDataValue::MakeImaginary(2.0, ZDataValue::SelectedBit)),
              DataError::NoError);
    EXPECT_EQ(store->AppendValue(ZDataValue()), DataError::NoError);
    EXPECT_EQ(store->AppendValue(ZDataValue(kProvisional, 9.0)), DataError::NoError);
    Exclude(*store, 2, 3);
    // Set after the values are in, so the offset shows up in reads: with 2.5, the 7.75 at index 6
    // is read as 10.25.
    store->SetOffset(offset);
    return store;
}

// The marked index lies in a stretch the builder has marked. For the first entry, Exclude(2, 3)
// covers 2, 3 and 4, and 3 is checked.
const StoreCase kStores[] = {
    {"numeric", [](FakeDataRead*) { return NumericStore(0.0); }, 3, kExcluded},
    {"numeric with offset", [](FakeDataRead*) { return NumericStore(2.5); }, 4, kExcluded},
    {"empty numeric", [](FakeDataRead*) { return std::make_unique<ZDataCache>(); }, kAll, 0},
    {"text",
     [](FakeDataRead*) {
         // Mixes texts that read as numbers, texts that do not and an empty one, so a block read
         // has to deliver different kinds of record.
         auto store = std::make_unique<ZStringCache>();
         for (const char* text : {"1.5", "abc", "", "4", "5e3", "x"})
             EXPECT_EQ(store->AppendStringValue(ZStringValue(QString::fromLatin1(text))), DataError::NoError);
         Exclude(*store, 2, 2);
         return std::unique_ptr<IDataStorage>(std::move(store));
     },
     3, kExcluded},
    {"interval",
     [](FakeDataRead*) {
         auto store = std::make_unique<ZIntervalCache>(0.05);
         EXPECT_EQ(store->AppendValue(ZDataValue(1.0)), DataError::NoError);
         store->SetCount(9);
         // Extends the series to 1.5 with a provisional end. Since 1.0 + 10 * 0.05 = 1.5, that end
         // is index 10, the one checked for the provisional bit; the exclusion at 3 and 4 stays
         // apart from it.
         EXPECT_EQ(store->ExtendToValue(ZDataValue(1.5), true), DataError::NoError);
         Exclude(*store, 3, 2);
         return std::unique_ptr<IDataStorage>(std::move(store));
     },
     10, kProvisional},
    {"interval without marks",
     [](FakeDataRead*) {
         auto store = std::make_unique<ZIntervalCache>(0.05);
         EXPECT_EQ(store->AppendValue(ZDataValue(-1.25)), DataError::NoError);
         store->SetCount(37);
         return std::unique_ptr<IDataStorage>(std::move(store));
     },
     kAll, 0},
    {"model range",
     [](FakeDataRead*) {
         // The increment does not divide the range evenly: six steps reach 1.8 and a seventh would
         // pass 2.0.
         auto store = ZModelRangeCache::CreateByIncrement(0.0, 2.0, 0.3);
         Exclude(*store, 2, 5);
         return std::unique_ptr<IDataStorage>(std::move(store));
     },
     4, kExcluded},
    {"index", [](FakeDataRead*) { return std::make_unique<ZIndexCache>(11); }, kAll, 0},
    {"references",
     [](FakeDataRead* source) {
         // Plain values and references alternate. A record with the reference bit holds an index
         // into the source, so 2.0 stands for the source's 102 and 0.0 for its 100.
         auto store = std::make_unique<ZReferenceCache>(source);
         // The last reference points past the source: block reads drop it.
         EXPECT_EQ(store->AppendValues({ZDataValue(5.0), ZDataValue(ZDataValue::ReferenceBit, 2.0),
                                        ZDataValue(kExcluded, 7.0), ZDataValue(ZDataValue::ReferenceBit, 0.0),
                                        ZDataValue(8.0), ZDataValue(ZDataValue::ReferenceBit, 40.0)}),
                   DataError::NoError);
         return std::unique_ptr<IDataStorage>(std::move(store));
     },
     2, kExcluded},
    {"references without a source",
     [](FakeDataRead*) {
         // Holds a reference that cannot be resolved. Both kinds of block read must treat it
         // alike, in count, error and values.
         auto store = std::make_unique<ZReferenceCache>(nullptr);
         EXPECT_EQ(store->AppendValues({ZDataValue(5.0), ZDataValue(ZDataValue::ReferenceBit, 1.0)}),
                   DataError::NoError);
         return std::unique_ptr<IDataStorage>(std::move(store));
     },
     kAll, 0},
};

// Adds a small source for the reference stores to the staging folder and file factory of the base
// fixture.
class ReadValuesIntoTest : public StagingFolderTest
{
protected:
    void SetUp() override
    {
        // Comes first, so the staging path and the file factory are in place before a test builds
        // its stores.
        StagingFolderTest::SetUp();
        for (double v : {100.0, 101.0, 102.0})
            m_source.values.append(ZDataValue(ZDataValue::SelectedBit, v));
    }
    FakeDataRead m_source;
};

TEST_F(ReadValuesIntoTest, AgreesExactlyWithGetValuesForEveryStoreKindAndRange)
{
    for (const StoreCase& kind : kStores) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<IDataStorage> store = kind.make(&m_source);
        ASSERT_TRUE(store);
        // For the empty store n is 0, so n - 2 and n - 1 wrap round to huge starting indices. They
        // then act as further starts past the end, on which both reads must agree.
        const uint32_t n = store->GetCount();
        // {first, count}: whole, unbounded, inside, clipped at the end, the last one,
        // starting at and past the end, and empty requests.
        const std::pair<uint32_t, uint32_t> ranges[] = {{0, n}, {0, kAll},  {2, 3}, {n - 2, 10}, {n - 1, 1},
                                                        {n, 1}, {n + 3, 2}, {1, 0}, {0, 0}};
        for (const auto& [first, wanted] : ranges) {
            SCOPED_TRACE(testing::Message() << "first " << first << " count " << wanted);
            // The count goes in as the number wanted and comes back as the number delivered, so
            // each read gets a fresh copy. For ten records, a request for 10 from index 8 can
            // deliver only 2.
            uint32_t blockCount = wanted;
            // Starts with one element in it, so the size check below would notice a read that
            // appends to the vector instead of replacing its contents.
            QVector<ZDataValue> block{kSentinel};
            const DataError blockError = store->GetValues(first, blockCount, block);

            uint32_t count = wanted;
            // Has room for the whole store plus four sentinels. The unlimited request fits only
            // because a read stops at the end of the store.
            std::vector<ZDataValue> into(size_t(n) + 4, kSentinel);
            const DataError error = store->ReadValuesInto(first, count, into.data());

            EXPECT_EQ(error, blockError);
            // Stops the test on a mismatch, because the loop below indexes both buffers with this
            // count.
            ASSERT_EQ(count, blockCount);
            ASSERT_EQ(uint32_t(block.size()), count);
            for (uint32_t i = 0; i < count; ++i)
                EXPECT_TRUE(SameBits(into[i], block[int(i)]))
                    << "at " << i << ": flags " << into[i].GetFlags() << " vs " << block[int(i)].GetFlags()
                    << ", value " << into[i].GetRawValue() << " vs " << block[int(i)].GetRawValue();
            for (size_t i = count; i < into.size(); ++i)
                EXPECT_TRUE(SameBits(into[i], kSentinel)) << "written past the delivered values at " << i;
        }
        // Agreement alone would also hold if both reads lost the attribute bits, so one known
        // index is checked directly.
        if (kind.marked != kAll) {
            uint32_t count = n;
            std::vector<ZDataValue> into(n);
            ASSERT_EQ(store->ReadValuesInto(0, count, into.data()), DataError::NoError);
            EXPECT_TRUE(into[kind.marked].HasAttributes(kind.bits)) << "no attribute bits at " << kind.marked;
        }
    }
}

// Reads records 6 to 9, where a real, an imaginary, an empty and a provisional record follow one
// another.
TEST_F(ReadValuesIntoTest, NumericRecordsAreDeliveredWithTheOffsetAndTheirFlags)
{
    std::unique_ptr<IDataStorage> store = NumericStore(2.5);
    uint32_t count = 4;
    std::vector<ZDataValue> into(4, kSentinel);
    ASSERT_EQ(store->ReadValuesInto(6, count, into.data()), DataError::NoError);
    ASSERT_EQ(count, 4u);
    // 7.75 plus the offset of 2.5.
    EXPECT_EQ(into[0].GetRawValue(), 10.25);
    EXPECT_EQ(into[0].GetState(), uint32_t(ZDataValue::Real));
    // The offset leaves imaginary and empty records as they are stored.
    EXPECT_TRUE(into[1].IsImaginary());
    EXPECT_EQ(into[1].GetRawValue(), 2.0);
    EXPECT_TRUE(into[1].HasAttributes(ZDataValue::SelectedBit));
    EXPECT_TRUE(into[2].IsEmpty());
    // A provisional record takes the offset too: 9.0 + 2.5 = 11.5.
    EXPECT_EQ(into[3].GetRawValue(), 11.5);
    EXPECT_TRUE(into[3].HasAttributes(kProvisional));
}

TEST_F(ReadValuesIntoTest, OffsetReadsMatchSingleReadsFromEveryStart)
{
    // Runs of four records that all take the offset, and runs with an
    // imaginary, an empty or a provisional record, from each start.
    std::unique_ptr<IDataStorage> store = NumericStore(2.5);
    const uint32_t n = store->GetCount();
    // Each start shifts how the records fall into groups of four. From 0 the second group is 4 to
    // 7 and includes the imaginary record; from 3 the first group is 3 to 6, all real.
    for (uint32_t first = 0; first < 4; ++first) {
        uint32_t count = n - first;
        std::vector<ZDataValue> into(n, kSentinel);
        ASSERT_EQ(store->ReadValuesInto(first, count, into.data()), DataError::NoError);
        ASSERT_EQ(count, n - first);
        for (uint32_t i = 0; i < count; ++i) {
            ZDataValue single;
            // The single read is the reference here, so an error shared by the two block reads
            // would still be found.
            ASSERT_EQ(store->GetValue(first + i, single), DataError::NoError);
            EXPECT_TRUE(SameBits(into[i], single)) << "from " << first << " at " << i;
        }
    }
}

// The split read gives what ReadValuesInto gives, value for value: the
// stores that read their records straight into the two arrays and those
// that go through the default's pieces alike.
TEST_F(ReadValuesIntoTest, SplitReadsAgreeWithReadValuesIntoForEveryStoreKindAndRange)
{
    // Uses the same kinds and nearly the same ranges as the comparison with GetValues, which
    // already ties ReadValuesInto to the older read.
    for (const StoreCase& kind : kStores) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<IDataStorage> store = kind.make(&m_source);
        ASSERT_TRUE(store);
        const uint32_t n = store->GetCount();
        const std::pair<uint32_t, uint32_t> ranges[] = {{0, n}, {0, kAll},  {2, 3}, {n - 2, 10}, {n - 1, 1},
                                                        {n, 1}, {n + 3, 2}, {1, 0}, {0, 1}};
        for (const auto& [first, wanted] : ranges) {
            SCOPED_TRACE(testing::Message() << "first " << first << " count " << wanted);
            uint32_t intoCount = wanted;
            std::vector<ZDataValue> into(size_t(n) + 4, kSentinel);
            const DataError intoError = store->ReadValuesInto(first, intoCount, into.data());

            uint32_t count = wanted;
            std::vector<double> values(size_t(n) + 4, -1.0);
            std::vector<uint32_t> flags(size_t(n) + 4, 0xDEADBEEFu);
            // Starts as true, so a store that forgets to report a record with other flags fails
            // the check below.
            bool plain = true;
            const DataError error = store->ReadSplitInto(first, count, values.data(), flags.data(), plain);

            EXPECT_EQ(error, intoError);
            ASSERT_EQ(count, intoCount);
            bool allReal = true;
            for (uint32_t i = 0; i < count; ++i) {
                // Plain means that the whole flags word equals Real. One attribute bit on an
                // otherwise real number is enough to make the read not plain.
                allReal = allReal && into[i].GetFlags() == ZDataValue::Real;
                const double expected = into[i].GetRawValue();
                // Compared by bytes, so that a NaN equals itself and the sign of a zero counts.
                EXPECT_TRUE(std::memcmp(&values[i], &expected, sizeof expected) == 0)
                    << "value at " << i << ": " << values[i] << " vs " << expected;
                EXPECT_EQ(flags[i], into[i].GetFlags()) << "flags at " << i;
            }
            // With nothing delivered there is no record to judge, so the marker is left unchecked.
            if (count > 0) {
                EXPECT_EQ(plain, allReal);
            }
            for (size_t i = count; i < values.size(); ++i) {
                EXPECT_EQ(values[i], -1.0) << "value written past the read at " << i;
                EXPECT_EQ(flags[i], 0xDEADBEEFu) << "flags written past the read at " << i;
            }
        }
    }
}

TEST_F(ReadValuesIntoTest, APlainSplitReadWritesTheValuesAndFlags)
{
    auto store = std::make_unique<ZDataCache>(true);
    for (double x : {1.0, std::numeric_limits<double>::quiet_NaN(), -3.5})
        ASSERT_EQ(store->AppendValue(ZDataValue(x)), DataError::NoError);
    uint32_t count = 3;
    double values[3] = {};
    uint32_t flags[3] = {0xDEADBEEFu, 0xDEADBEEFu, 0xDEADBEEFu};
    // Starts as false, so the read has to set it. The NaN among the values shows that plain
    // depends on the flags and not on the number.
    bool plain = false;
    ASSERT_EQ(store->ReadSplitInto(0, count, values, flags, plain), DataError::NoError);
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(plain) << "a NaN stored as a real number is plain";
    for (uint32_t word : flags)
        EXPECT_EQ(word, uint32_t(ZDataValue::Real));
    EXPECT_EQ(values[0], 1.0);
    EXPECT_TRUE(std::isnan(values[1]));
    EXPECT_EQ(values[2], -3.5);

    // One provisional record makes the read not plain.
    ASSERT_EQ(store->AppendValue(ZDataValue(kProvisional, 4.0)), DataError::NoError);
    // The count is both input and output, so it is set again for the longer read. The marker is
    // still true from the first read and has to be turned to false.
    count = 4;
    double more[4] = {};
    uint32_t moreFlags[4] = {0xDEADBEEFu, 0xDEADBEEFu, 0xDEADBEEFu, 0xDEADBEEFu};
    ASSERT_EQ(store->ReadSplitInto(0, count, more, moreFlags, plain), DataError::NoError);
    EXPECT_FALSE(plain);
    // Even when the read is not plain, the words of the plain records before the provisional one
    // must be written in full.
    EXPECT_EQ(moreFlags[0], uint32_t(ZDataValue::Real));
    EXPECT_EQ(moreFlags[2], uint32_t(ZDataValue::Real));
    EXPECT_NE(moreFlags[3] & kProvisional, 0u);
}

// A numeric store long enough for the split's wide loop, holding every kind
// of number and flags word, read from every start and over counts that end
// inside and after a vector: the numbers bit for bit and the flags words as
// ReadValuesInto gives them; a run of plain values reads plain.
TEST_F(ReadValuesIntoTest, WideSplitReadsKeepEveryBitFromEveryStart)
{
    // Numbers that a conversion or an arithmetic step could alter: NaNs of either sign, a
    // signaling NaN, the smallest denormal, negative infinity, negative zero and the largest
    // double.
    const double specials[] = {std::numeric_limits<double>::quiet_NaN(),
                               -std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::signaling_NaN(),
                               std::numeric_limits<double>::denorm_min(),
                               -std::numeric_limits<double>::infinity(),
                               -0.0,
                               std::numeric_limits<double>::max()};
    auto store = std::make_unique<ZDataCache>(true);
    constexpr uint32_t kPlainFrom = 100;
    constexpr uint32_t kRecords = 200;
    for (uint32_t i = 0; i < kRecords; ++i) {
        ZDataValue value(0.37 * i - 20.0);
        if (i < kPlainFrom) {
            // The first rule that fits wins. Indices 1, 10, 19 and so on take the special numbers
            // in turn, and as there are eleven such places below 100, all seven are used.
            if (i % 9 == 1)
                value = ZDataValue(specials[(i / 9) % 7]);
            else if (i % 13 == 2)
                value = ZDataValue::MakeImaginary(-1.5 * i);
            else if (i % 17 == 3)
                value = ZDataValue();
            else if (i % 5 == 4)
                value.AddAttributes(ZDataValue::SelectedBit | ZDataValue::NegativeRootBit);
        }
        ASSERT_EQ(store->AppendValue(value), DataError::NoError);
    }
    // From 61 a single record is plain, but seven records reach the imaginary one at 67 and are
    // not. From 100 and 101 every count must read plain.
    for (uint32_t first : {0u, 1u, 2u, 3u, 61u, kPlainFrom, kPlainFrom + 1}) {
        // The last count asks for all 200 records, so from any start but 0 it is cut at the end of
        // the store; from 100 it delivers 100.
        for (uint32_t wanted : {1u, 7u, 8u, 17u, 33u, 64u, kRecords}) {
            SCOPED_TRACE(testing::Message() << "first " << first << " count " << wanted);
            uint32_t intoCount = wanted;
            std::vector<ZDataValue> into(kRecords, kSentinel);
            ASSERT_EQ(store->ReadValuesInto(first, intoCount, into.data()), DataError::NoError);
            uint32_t count = wanted;
            // The extra element leaves room for the check at values[count] even when all 200
            // records are delivered.
            std::vector<double> values(kRecords + 1, -1.0);
            std::vector<uint32_t> flags(kRecords + 1, 0xDEADBEEFu);
            bool plain = true;
            ASSERT_EQ(store->ReadSplitInto(first, count, values.data(), flags.data(), plain),
                      DataError::NoError);
            ASSERT_EQ(count, intoCount);
            bool allReal = true;
            for (uint32_t i = 0; i < count; ++i) {
                allReal = allReal && into[i].GetFlags() == ZDataValue::Real;
                const double expected = into[i].GetRawValue();
                EXPECT_EQ(0, std::memcmp(&values[i], &expected, sizeof expected)) << "value at " << first + i;
                // Flags are compared here only for reads that are not plain; the plain case has
                // its own test above.
                if (!plain) {
                    EXPECT_EQ(flags[i], into[i].GetFlags()) << "flags at " << first + i;
                }
            }
            // The marker has to be right in both directions: a plain read reported as mixed fails
            // just as a mixed one reported as plain.
            EXPECT_EQ(plain, allReal);
            EXPECT_EQ(values[count], -1.0) << "a value written past the read";
            EXPECT_EQ(flags[count], 0xDEADBEEFu) << "a flags word written past the read";
        }
    }
}

} // namespace
