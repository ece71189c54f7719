/*
 * Exercises the ways samples leave and enter a ZDataSet in bulk and holds them against simpler
 * reads of the same samples. SerializeBlock packs index ranges into pieces, split where a segment
 * ends, and ReadSerializedBlock writes the pieces at the indexes they carry, so the receiver must
 * already hold the samples before them. The refusal tests spoil a good block in one place and look
 * at both the error and the untouched target. The last two tests take GetDataAtIndices and
 * GetIndependentAtIndices as the reference for the split and the single reads.
 */
#include "DataSetFixture.h"

#include "DataStore/Storage/ZIntervalCache.h"

#include <cstring>
#include <functional>
#include <limits>

using namespace datasettest;

namespace {

// Bytes of a block with one piece changed by `edit`.
QByteArray Edited(QByteArray block, const std::function<void(QByteArray&)>& edit)
{
    // The block came in by value, so this write detaches QByteArray's shared data and the caller's
    // block stays good for the next case.
    edit(block);
    return block;
}

// Writes the value over four bytes from `at`, lowest byte first. Going through quint32 keeps the
// bits of a negative value: 1000 becomes E8 03 00 00 and -1 becomes FF FF FF FF.
void PutInt32(QByteArray& bytes, int at, qint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((quint32(value) >> (8 * i)) & 0xFF);
}

} // namespace

class DataSetBlockTest : public StagingFolderTest
{
};

TEST_F(DataSetBlockTest, BlockCarriesItsIndexesAcrossSegmentsAndAnExtraRange)
{
    std::unique_ptr<ZDataSet> source = MakeTimeColumn({4, 5});
    QByteArray block;
    // The range 2 to 5 crosses the segment end at index 4, so it leaves as two pieces of two
    // samples; the extra range adds 6 to 8.
    ASSERT_EQ(source->SerializeBlock(2, 4, true, block, 6, 3), DataError::NoError);
    // The receiver holds two samples already: the block goes on at index 2.
    std::unique_ptr<ZDataSet> whole = MakeTimeColumn({2});
    // The pieces land at 2, 4 and 6, each where the one before it ended, which makes nine samples
    // without a gap.
    ASSERT_EQ(whole->ReadSerializedBlock(block.constData(), block.size(), true, 0), DataError::NoError);
    EXPECT_EQ(DependentValues(*whole), Values(0, 9));
    EXPECT_EQ(IndependentValues(*whole), Times(0, 9));

    // An extra range after a gap is written at its own index, which the
    // receiver cannot reach: the pieces before it stay written.
    ASSERT_EQ(source->SerializeBlock(2, 4, true, block, 7, 2), DataError::NoError);
    // This receiver gets as far as six samples, 0 to 5, and the extra piece starts at 7. Index 6
    // would be a hole, so the read ends in an error; InvalidIndex therefore does not mean that
    // nothing was written.
    std::unique_ptr<ZDataSet> gap = MakeTimeColumn({2});
    EXPECT_EQ(gap->ReadSerializedBlock(block.constData(), block.size(), true, 0), DataError::InvalidIndex);
    EXPECT_EQ(DependentValues(*gap), Values(0, 6));
}

TEST_F(DataSetBlockTest, BlockHoldsTheCodecsPiecesOfTheSamplesAsTheyAreRead)
{
    // Two segments whose readings carry an offset.
    auto readings = Numbers({100.1, 101.2, 102.3});
    readings->SetOffset(0.7);
    auto dataSet = std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, false, ZDataSet::TimeVariable,
                                              Numbers(Times(0, 3)), std::move(readings), nullptr);
    auto moreReadings = Numbers({103.4, 104.5, 105.6, 106.7});
    moreReadings->SetOffset(0.7);
    dataSet->StartNewSegment(std::move(moreReadings), Numbers(Times(3, 7)));

    // The same block made the long way: the values read, encoded by the codec.
    auto expected = [&](const std::vector<std::pair<uint32_t, uint32_t>>& ranges, bool withIndependent) {
        // One piece per range, in the order given, so the ranges passed in must already be split
        // at the segment ends. The checks are EXPECT because an ASSERT needs a function that
        // returns nothing.
        std::vector<ZSampleBlockCodec::Piece> pieces;
        for (const auto& [first, count] : ranges) {
            QVector<ZDataValue> times, values;
            // The reads take the count by reference and can lower it, so each one starts from a
            // fresh copy.
            uint32_t n = count;
            EXPECT_EQ(dataSet->GetIndependentAtIndices(first, n, times), DataError::NoError);
            n = count;
            EXPECT_EQ(dataSet->GetDataAtIndices(first, n, values), DataError::NoError);
            QByteArray timeRecords, valueRecords;
            // The codec is told the offset of the store the values come from: 0.0 for the times,
            // 0.7 for the readings, as set on both segments above.
            ZSampleBlockCodec::EncodeRecords(times, 0.0, timeRecords);
            ZSampleBlockCodec::EncodeRecords(values, 0.7, valueRecords);
            // Within a piece the time records stand before the value records.
            pieces.push_back({first, count, (withIndependent ? timeRecords : QByteArray()) + valueRecords});
        }
        QByteArray block;
        EXPECT_EQ(ZSampleBlockCodec::EncodeBlock(pieces, withIndependent, block), DataError::NoError);
        return block;
    };

    // One buffer for every block, as a transport uses it: larger, then smaller.
    QByteArray block;
    ASSERT_EQ(dataSet->SerializeBlock(0, 7, true, block), DataError::NoError);
    EXPECT_EQ(block, expected({{0, 3}, {3, 4}}, true));
    // Indexes 1 to 3 split at the segment end into {1, 2} and {3, 1}. The extra sample 6 is a
    // third piece although it shares its segment with 3. Being smaller than the block before it,
    // this one also shows that no old bytes remain in the buffer.
    ASSERT_EQ(dataSet->SerializeBlock(1, 3, false, block, 6, 1), DataError::NoError);
    EXPECT_EQ(block, expected({{1, 2}, {3, 1}, {6, 1}}, false));
}

TEST_F(DataSetBlockTest, RangesPastTheEndAreRefusedAndLeaveNoBlock)
{
    std::unique_ptr<ZDataSet> source = MakeTimeColumn({5});
    // The buffer starts with old bytes, so a refusal that only returned its error would leave
    // something that looks like a block.
    QByteArray block("stale");
    // Five samples end at index 4 and the range needs 5. It is refused, not clipped.
    EXPECT_EQ(source->SerializeBlock(3, 3, true, block), DataError::InvalidIndex);
    EXPECT_TRUE(block.isEmpty());
    // The main range fits this time, but the extra one covers 4 and 5. One bad range refuses the
    // whole call.
    EXPECT_EQ(source->SerializeBlock(0, 2, true, block, 4, 2), DataError::InvalidIndex);
    EXPECT_TRUE(block.isEmpty());
}

TEST_F(DataSetBlockTest, MalformedBlocksAreRefusedWholeAndChangeNothing)
{
    std::unique_ptr<ZDataSet> source = MakeTimeColumn({3, 3});
    QByteArray good;
    // Two segments give two pieces, so a fault in the second shows whether the first was written
    // before the check was complete.
    ASSERT_EQ(source->SerializeBlock(0, 6, true, good), DataError::NoError);
    // Version byte, flag byte, piece count, then per piece: first, count, text length.
    const struct
    {
        const char* what;
        // Offsets used by the edits below: the version is byte 0 and the piece count starts at 2;
        // the first piece has its first index at 6, its count at 10, its text length at 14 and its
        // records from 18. That piece holds three samples, so a count of 2 disagrees with its
        // text.
        QByteArray bytes;
        // What the reader asks for. It has to agree with what the block holds: a block with times
        // is refused by a reader that wants readings only.
        bool withIndependent;
    } cases[] = {
        {"nothing", QByteArray(), true},
        {"header cut short", good.left(4), true},
        {"second piece cut short", good.left(good.size() - 1), true},
        {"a byte too many", good + 'x', true},
        {"unknown version", Edited(good, [](QByteArray& b) { b[0] = 2; }), true},
        {"readings only expected", good, false},
        {"more pieces than bytes", Edited(good, [](QByteArray& b) { PutInt32(b, 2, 1000); }), true},
        {"negative piece count", Edited(good, [](QByteArray& b) { PutInt32(b, 2, -1); }), true},
        {"text longer than the block", Edited(good, [](QByteArray& b) { PutInt32(b, 14, 1 << 20); }), true},
        {"negative text length", Edited(good, [](QByteArray& b) { PutInt32(b, 14, -5); }), true},
        // The first piece's records start at byte 18, each with its flags word first.
        {"records not matching the count", Edited(good, [](QByteArray& b) { PutInt32(b, 10, 2); }), true},
        {"a record of no known state", Edited(good, [](QByteArray& b) { b[18] = 9; }), true},
    };
    for (const auto& c : cases) {
        // The good block starts at index 0 and carries six samples, while the target holds one. A
        // piece written before the fault was found would show up as extra samples.
        std::unique_ptr<ZDataSet> target = MakeTimeColumn({1});
        EXPECT_EQ(target->ReadSerializedBlock(c.bytes.constData(), c.bytes.size(), c.withIndependent, 0),
                  DataError::InvalidValue)
            << c.what;
        EXPECT_EQ(DependentValues(*target), Values(0, 1)) << c.what;
    }
    std::unique_ptr<ZDataSet> target = MakeTimeColumn({1});
    // A null pointer is refused whatever size comes with it, here 10.
    EXPECT_EQ(target->ReadSerializedBlock(nullptr, 10, true, 0), DataError::InvalidValue);
    // One zero byte is the empty block of a transport that had nothing.
    const char empty = 0;
    EXPECT_EQ(target->ReadSerializedBlock(&empty, 1, true, 0), DataError::NoError);
    EXPECT_EQ(DependentValues(*target), Values(0, 1));
}

TEST_F(DataSetBlockTest, ReadOnlyDataSetTakesABlockOnlyWhenForced)
{
    std::unique_ptr<ZDataSet> source = MakeTimeColumn({4});
    QByteArray block;
    ASSERT_EQ(source->SerializeBlock(0, 4, true, block), DataError::NoError);
    std::unique_ptr<ZDataSet> target = MakeTimeColumn({1}, true);
    EXPECT_EQ(target->ReadSerializedBlock(block.constData(), block.size(), true, 0),
              DataError::DataIsReadOnly);
    EXPECT_EQ(target->GetDataCount(), 1u);
    // The same bytes as in the refused call; only the flag differs. They overwrite sample 0 and
    // append 1 to 3.
    EXPECT_EQ(target->ReadSerializedBlock(block.constData(), block.size(), true, ZDataSet::BlockForce),
              DataError::NoError);
    EXPECT_EQ(DependentValues(*target), Values(0, 4));
}

// The split read of a data set of three segments: the first plain, the
// second with an excluded sample, the third plain again; every range gives
// the block read's values and flags words, plain or not.
TEST_F(DataSetBlockTest, SplitReadsGiveTheBlockReadsValuesAcrossSegments)
{
    auto dataSet = std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, false, ZDataSet::TimeVariable,
                                              Numbers(Times(0, 3)), Numbers(Values(0, 3)), nullptr);
    auto middle = Numbers(Values(3, 6));
    QVector<AttributeRangeChange> changes;
    // Index 1 of this store becomes index 4 of the data set, so the ranges below that include 4
    // are the ones that are not plain. {3, 1} lies in the same segment and is plain all the same:
    // the samples read decide, not their segment.
    ASSERT_EQ(middle->ExcludeRange(1, 1, changes), DataError::NoError);
    dataSet->StartNewSegment(std::move(middle), Numbers(Times(3, 6)));
    dataSet->StartNewSegment(Numbers(Values(6, 9)), Numbers(Times(6, 9)));
    ASSERT_EQ(dataSet->GetDataCount(), 9u);

    struct Range
    {
        uint32_t first;
        uint32_t count;
        bool plain;
    };
    const Range ranges[] = {{0, 3, true},  {0, 9, false}, {6, 3, true},  {2, 3, false},
                            {4, 4, false}, {1, 2, true},  {7, 20, true}, {3, 1, true}};
    for (const Range& range : ranges) {
        SCOPED_TRACE(testing::Message() << "first " << range.first << " count " << range.count);
        QVector<ZDataValue> block;
        // Goes in as the count wanted and comes back as the count read: {7, 20} returns 2, for
        // samples 7 and 8.
        uint32_t blockCount = range.count;
        ASSERT_EQ(dataSet->GetDataAtIndices(range.first, blockCount, block), DataError::NoError);
        uint32_t count = range.count;
        // Twenty places are more than the nine samples, so values[count] exists for each range and
        // its filler betrays a write past the end.
        std::vector<double> values(20, -1.0);
        std::vector<uint32_t> flags(20, 0xDEADBEEFu);
        // Starts as the wrong answer, so a read that leaves it unset fails the check.
        bool plain = !range.plain;
        ASSERT_EQ(dataSet->ReadDataSplitInto(range.first, count, values.data(), flags.data(), plain),
                  DataError::NoError);
        ASSERT_EQ(count, blockCount);
        EXPECT_EQ(plain, range.plain);
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(values[i], block[int(i)].GetRawValue()) << "at " << i;
            EXPECT_EQ(flags[i], block[int(i)].GetFlags()) << "at " << i;
        }
        EXPECT_EQ(values[count], -1.0) << "written past the read";
        EXPECT_EQ(flags[count], 0xDEADBEEFu) << "flags written past the read";
    }

    uint32_t count = 2;
    double values[2] = {};
    uint32_t flags[2] = {};
    bool plain = true;
    // Index 9 is one past the last sample. The count must drop to zero, so that a caller who loops
    // over it touches nothing.
    EXPECT_EQ(dataSet->ReadDataSplitInto(9, count, values, flags, plain), DataError::InvalidIndex);
    EXPECT_EQ(count, 0u);
}

// Single reads of numeric stores skip the store's virtual reads; block reads
// do not. In every state the samples can be in, the single reads give the
// block reads' bits, and the indexes past the end are refused with a cleared
// value.
TEST_F(DataSetBlockTest, SingleReadsGiveTheBlockReadsBitsInEveryState)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<ZDataSet>()> make;
    };
    const Case cases[] = {
        {"segments of 4, 3 and 5", [] { return MakeTimeColumn({4, 3, 5}); }},
        {"one empty data set", [] { return MakeTimeColumn({0}); }},
        {"an empty segment between two",
         [] {
             auto dataSet = MakeTimeColumn({3});
             dataSet->StartNewSegment(Numbers({}), Numbers({}));
             dataSet->StartNewSegment(Numbers(Values(3, 5)), Numbers(Times(3, 5)));
             return dataSet;
         }},
        {"flagged, empty, imaginary, NaN and negative values",
         [nan] {
             // The segments are 0 to 2 and 3 to 6, so unusual values lie on both sides of the
             // boundary. Sample 6 changes its time as well, to a flagged negative zero.
             auto dataSet = MakeTimeColumn({3, 4});
             EXPECT_EQ(dataSet->SetDataAtIndex(1, ZDataValue(0.1), ZDataValue::FromRaw(0x20401u, -7.5)),
                       DataError::NoError);
             EXPECT_EQ(dataSet->SetDataAtIndex(3, ZDataValue(0.3), ZDataValue()), DataError::NoError);
             EXPECT_EQ(dataSet->SetDataAtIndex(4, ZDataValue(0.4), ZDataValue::MakeImaginary(2.0)),
                       DataError::NoError);
             EXPECT_EQ(dataSet->SetDataAtIndex(5, ZDataValue(0.5), ZDataValue(nan)), DataError::NoError);
             EXPECT_EQ(dataSet->SetDataAtIndex(6, ZDataValue::FromRaw(0x10001u, -0.0), ZDataValue(-1e300)),
                       DataError::NoError);
             return dataSet;
         }},
        {"offsets on both columns",
         [] {
             auto dataSet = MakeTimeColumn({2, 3});
             EXPECT_EQ(dataSet->SetDependentOffset(1.25, true), DataError::NoError);
             EXPECT_EQ(dataSet->SetIndependentOffset(-0.5, true), DataError::NoError);
             return dataSet;
         }},
        {"after a deletion across the boundary",
         [] {
             auto dataSet = MakeTimeColumn({5, 5});
             QUuid id;
             EXPECT_EQ(dataSet->DeleteDataRangeAtIndex(id, 2, 3, true), DataError::NoError);
             return dataSet;
         }},
        {"after a deletion and its recovery",
         [] {
             auto dataSet = MakeTimeColumn({5, 5});
             QUuid id;
             // Both ends are included: 6 to 8 lies within the second segment, 5 to 9. The deletion
             // is recorded under the id, which the recovery needs.
             EXPECT_EQ(dataSet->DeleteDataRangeAtIndex(id, 6, 8, true), DataError::NoError);
             EXPECT_EQ(dataSet->RecoverDeletedDataBlock(id), DataError::NoError);
             return dataSet;
         }},
        {"an evenly spaced time column",
         [] {
             auto dataSet =
                 std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, false, ZDataSet::TimeVariable,
                                            std::make_unique<ZIntervalCache>(0.5), Numbers({}), nullptr);
             // The time store computes its values from a step of 0.5, so the times appended follow
             // that step from 0.0.
             for (int i = 0; i < 6; ++i)
                 EXPECT_EQ(dataSet->AppendData(ZDataValue(i * 0.5), ZDataValue(10.0 + i)), DataError::NoError);
             return dataSet;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ZDataSet> dataSet = c.make();
        const uint32_t n = dataSet->GetDataCount();
        for (bool independent : {false, true}) {
            SCOPED_TRACE(independent ? "independent" : "dependent");
            QVector<ZDataValue> block;
            uint32_t count = n;
            // An empty data set has no block to read, but still runs through the loop below, where
            // indexes 0 and 1 must be refused.
            if (n > 0) {
                ASSERT_EQ(independent ? dataSet->GetIndependentAtIndices(0, count, block)
                                      : dataSet->GetDataAtIndices(0, count, block),
                          DataError::NoError);
                ASSERT_EQ(count, n);
            }
            for (uint32_t i = 0; i < n + 2; ++i) {
                // Filled with flags and a number that no case stores, so a read that reports
                // success without writing, or fails without clearing, is noticed.
                ZDataValue value = ZDataValue::FromRaw(0xFFFFFFFFu, 99.0);
                const DataError error = independent ? dataSet->GetIndependentAtIndex(i, value)
                                                    : dataSet->GetDataAtIndex(i, value);
                if (i >= n) {
                    EXPECT_EQ(error, DataError::InvalidIndex) << "at " << i;
                    EXPECT_TRUE(value.IsEmpty()) << "at " << i;
                    continue;
                }
                ASSERT_EQ(error, DataError::NoError) << "at " << i;
                const ZDataValue& expected = block[int(i)];
                EXPECT_EQ(value.GetFlags(), expected.GetFlags()) << "at " << i;
                const double got = value.GetRawValue();
                const double want = expected.GetRawValue();
                // Compared byte by byte: NaN is not equal to itself, and -0.0 equals 0.0, so a
                // comparison of doubles would fail on the first and miss a lost sign on the
                // second.
                EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "at " << i << ": " << got << " " << want;
            }
        }
    }
}
