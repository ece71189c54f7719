// Block reads through a preview of fixed length, a quick calculation and an
// offset split each tile into lanes of numbers and flags words once and pass
// them through every link, the last one joining them (a shift just above it
// made in its pass); whatever the values and the range, each value must
// come out bit for bit as the single read of its index gives it.
#include "DataAdapters/ZAdapterOffset.h"
#include "DataAdapters/ZPreviewFixedLengthAdapter.h"
#include "DataAdapters/ZQuickCalcAdapter.h"
#include "DataAdapters/ZValueLanes.h"
#include "fakes/FakeVectorColumnAdapter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using ZData::DataError;

namespace {

constexpr int kLaneSamples = 2600;

// An offset that takes lanes through the chain's own join, change and split,
// and joins them as a link without a join of its own.
class LanesOffset : public ZAdapterOffset
{
public:
    using ZAdapterOffset::ZAdapterOffset;
    bool TransformsLanes() const override { return true; }
    ZData::DataError TransformLanes(uint32_t first, double* numbers, uint32_t* flags,
                                    int count) const override
    {
        return ZDataAdapter::TransformLanes(first, numbers, flags, count);
    }
    ZData::DataError TransformLanesInto(uint32_t first, double* numbers, uint32_t* flags, int count,
                                        ZDataValue* values) const override
    {
        return ZDataAdapter::TransformLanesInto(first, numbers, flags, count, values);
    }
    bool ShiftsRealLanes(double&) const override { return false; }
};

bool SameBits(const ZDataValue& a, const ZDataValue& b)
{
    return std::memcmp(&a, &b, sizeof(ZDataValue)) == 0;
}

// Every kind of value a link treats apart, except in the second tile of a
// read from 0, which holds plain positive numbers only (taken wide).
QVector<ZDataValue> MixedColumn()
{
    QVector<ZDataValue> values;
    for (int i = 0; i < kLaneSamples; ++i) {
        ZDataValue value(0.37 * i - 50.0);
        const bool plainTile = i >= ZValueLanes::Capacity && i < 2 * ZValueLanes::Capacity;
        if (plainTile)
            value = ZDataValue(0.37 * i);
        else if (i % 97 == 5)
            value = ZDataValue();
        else if (i % 89 == 7)
            value = ZDataValue::MakeImaginary(double(i));
        else if (i % 83 == 11)
            value = ZDataValue(std::numeric_limits<double>::quiet_NaN());
        else if (i % 61 == 9)
            value = ZDataValue::FromRaw(ZDataValue::Empty, 1.25);
        else if (i % 71 == 13)
            value = ZDataValue::FromRaw(ZDataValue::String, 3.0);
        else if (i % 67 == 2)
            value = ZDataValue(-0.0);
        else if (i % 7 == 3)
            value = ZDataValue(-value.GetRawValue() - 1.0);
        if (!plainTile && i % 11 == 4)
            value.AddAttributes(ZDataValue::NegativeRootBit);
        if (i % 5 == 0)
            value.AddAttributes(ZDataValue::SelectedBit | ZDataValue::ExcludedBit);
        values.append(value);
    }
    return values;
}

class LaneBlockReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source.values = MixedColumn();
        end.SetUpstreamAdapter(&source);
    }
    void TearDown() override
    {
        for (ZDataAdapter* link :
             {static_cast<ZDataAdapter*>(&offset), static_cast<ZDataAdapter*>(&joiningOffset),
              static_cast<ZDataAdapter*>(&calc)})
            link->RemoveFromChain();
        if (preview)
            preview->RemoveFromChain();
    }
    enum class Offset
    {
        None,
        ThroughValues,  // LanesOffset
        JoiningShifted, // the offset's own join
    };
    // kind -1 links no quick calculation.
    void Link(uint32_t length, double shift, int kind, Offset withOffset)
    {
        preview = std::make_unique<ZPreviewFixedLengthAdapter>(length, shift);
        end.AddUpstreamAdapter(preview.get());
        if (kind >= 0) {
            calc.SetKind(kind);
            end.AddUpstreamAdapter(&calc);
        }
        if (withOffset == Offset::ThroughValues)
            end.AddUpstreamAdapter(&offset);
        else if (withOffset == Offset::JoiningShifted)
            end.AddUpstreamAdapter(&joiningOffset);
    }
    // Each range read as a block against the single reads of its indexes
    // (which answer InvalidValue without a valid kind, passing the values).
    void ExpectBlocksMatchSingleReads(uint32_t shown, DataError singleError)
    {
        struct Range
        {
            uint32_t first;
            uint32_t count;
        };
        const Range ranges[] = {{0, kLaneSamples}, {0, 1},    {1023, 2},      {1024, 1024}, {1, 2047},
                                {2090, 50},        {2099, 1}, {shown - 1, 5}, {700, 1800}};
        for (const Range& range : ranges) {
            SCOPED_TRACE(testing::Message() << "from " << range.first << " count " << range.count);
            QVector<ZDataValue> block;
            uint32_t count = range.count;
            if (range.first >= shown) {
                EXPECT_EQ(DataError::InvalidIndex, end.GetDataAtIndices(range.first, count, block));
                continue;
            }
            ASSERT_EQ(DataError::NoError, end.GetDataAtIndices(range.first, count, block));
            ASSERT_EQ(std::min(range.count, shown - range.first), count);
            ASSERT_EQ(int(count), block.size());
            for (uint32_t k = 0; k < count; ++k) {
                ZDataValue single;
                ASSERT_EQ(singleError, end.GetDataAtIndex(range.first + k, single));
                ASSERT_TRUE(SameBits(single, block[int(k)]))
                    << "at " << range.first + k << ": flags " << block[int(k)].GetFlags() << " value "
                    << block[int(k)].GetRawValue() << ", single " << single.GetFlags() << " value "
                    << single.GetRawValue();
            }
        }
    }

    FakeVectorColumnAdapter source;
    RecordingChainEnd end;
    std::unique_ptr<ZPreviewFixedLengthAdapter> preview;
    ZQuickCalcAdapter calc;
    LanesOffset offset{ZAdapterOffset::OffsetType, 0.75};
    ZAdapterOffset joiningOffset{ZAdapterOffset::OffsetType, -0.75};
};

TEST_F(LaneBlockReadTest, EveryKindUnderEveryPreviewMatchesSingleReads)
{
    struct Preview
    {
        uint32_t length;
        double shift;
    };
    const Preview previews[] = {
        {ZDataAdapter::NoIndex, -10.0}, {2100, -1.5}, {kLaneSamples, 0.0}, {1500, 4.0}};
    for (const Preview& shape : previews) {
        for (int kind : {3, 1, 2, 4, 5, 6, 7, 0, -1}) {
            for (Offset withOffset : {Offset::None, Offset::ThroughValues, Offset::JoiningShifted}) {
                // A single read without a valid kind answers an error, which
                // stops the offset below it; a block read passes its values on.
                if (kind == 0 && withOffset != Offset::None)
                    continue;
                SCOPED_TRACE(testing::Message() << "length " << shape.length << " shift " << shape.shift
                                                << " kind " << kind << " offset " << int(withOffset));
                Link(shape.length, shape.shift, kind, withOffset);
                ExpectBlocksMatchSingleReads(std::min<uint32_t>(shape.length, kLaneSamples),
                                             kind == 0 ? DataError::InvalidValue : DataError::NoError);
                TearDown();
            }
        }
    }
}

TEST_F(LaneBlockReadTest, RootsOfAPlainTileAndOfAMixedOneAreTheSingleRoots)
{
    Link(ZDataAdapter::NoIndex, 0.0, 3, Offset::None);
    QVector<ZDataValue> block;
    uint32_t count = kLaneSamples;
    ASSERT_EQ(DataError::NoError, end.GetDataAtIndices(0, count, block));
    // A plain tile: the root of the stored number.
    EXPECT_EQ(std::sqrt(0.37 * 1500), block[1500].GetRawValue());
    // A negative number in a mixed tile: imaginary, its magnitude the root.
    const ZDataValue negative = source.values[143];
    ASSERT_LT(negative.GetRawValue(), 0.0);
    EXPECT_TRUE(block[143].IsImaginary());
    EXPECT_EQ(std::sqrt(-negative.GetRawValue()), block[143].GetRawValue());
    // A marked root reads negated.
    ASSERT_TRUE(source.values[147].HasAttributes(ZDataValue::NegativeRootBit));
    ASSERT_GT(source.values[147].GetRawValue(), 0.0);
    EXPECT_EQ(-std::sqrt(source.values[147].GetRawValue()), block[147].GetRawValue());
}

TEST_F(LaneBlockReadTest, APreviewAboveNoSourceAnswersItsRangeFirst)
{
    ZPreviewFixedLengthAdapter alone(10, -1.0);
    QVector<ZDataValue> block;
    uint32_t count = 4;
    EXPECT_EQ(DataError::InvalidIndex, alone.GetDataAtIndices(10, count, block));
    EXPECT_EQ(DataError::NoDataConnection, alone.GetDataAtIndices(2, count, block));
}

TEST(ValueLanesTest, SplitAndJoinKeepEveryBit)
{
    QVector<ZDataValue> values = MixedColumn().mid(0, 37);
    values[1] = ZDataValue::FromRaw(0xFFFFFFFFu, -std::numeric_limits<double>::infinity());
    std::vector<double> numbers(37);
    std::vector<uint32_t> flags(37);
    ZValueLanes::Split(values.constData(), numbers.data(), flags.data(), 37);
    for (int i = 0; i < 37; ++i) {
        const double raw = values[i].GetRawValue();
        EXPECT_EQ(0, std::memcmp(&raw, &numbers[size_t(i)], sizeof(double))) << i;
        EXPECT_EQ(values[i].GetFlags(), flags[size_t(i)]) << i;
    }
    QVector<ZDataValue> joined(37);
    ZValueLanes::Join(numbers.data(), flags.data(), joined.data(), 37);
    for (int i = 0; i < 37; ++i)
        EXPECT_TRUE(SameBits(values[i], joined[i])) << i;
}

} // namespace
