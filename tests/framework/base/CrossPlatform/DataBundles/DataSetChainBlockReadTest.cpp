// Block reads through an input's chain over a data set, which read the data
// set a tile at a time straight into lanes of numbers and flags words (a
// quick calculation under a preview, smoothing, or a unit converter, a
// selection and an offset): every
// value must come out bit for bit as the single read of its index gives it,
// and counts and errors as the data set's own block read answers them.
#include "DataAdapters/ZAdapterOffset.h"
#include "DataAdapters/ZPreviewFixedLengthAdapter.h"
#include "DataAdapters/ZQuickCalcAdapter.h"
#include "DataAdapters/ZSelectionAdapter.h"
#include "DataAdapters/ZSmoothAdapter.h"
#include "DataAdapters/ZUnitConverterAdapter.h"
#include "DataAdapters/ZValueLanes.h"
#include "DataBundles/ZDataInput.h"
#include "DataSources/Access/ZDataSetAdapter.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Selections/ZSelection.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionSet.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "framework/base/CrossPlatform/DataStore/StagingFolderFixture.h"

#include <QDomDocument>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using ZData::DataError;

namespace {

constexpr uint32_t kWhole = 0xFFFFFFFFu;
constexpr int kFirstSegment = 1500;
constexpr int kSamples = 2600;

// Every kind of value the links treat apart, except in the second tile,
// which holds plain positive numbers only (read without flags words), and
// at the start of the third: positive numbers, some selected, and one
// negative zero, which a square root takes sixteen at a time.
ZDataValue Sample(int i)
{
    const bool plainTile = i >= ZValueLanes::Capacity && i < 2 * ZValueLanes::Capacity;
    if (plainTile)
        return ZDataValue(0.37 * i + 1.0);
    const int run = i - 2 * ZValueLanes::Capacity;
    if (run >= 0 && run < 64) {
        ZDataValue value(run == 22 ? -0.0 : 0.37 * i + 1.0);
        if (i % 3 == 0)
            value.AddAttributes(ZDataValue::SelectedBit);
        return value;
    }
    ZDataValue value(0.37 * i - 50.0);
    if (i % 97 == 5)
        value = ZDataValue();
    else if (i % 89 == 7)
        value = ZDataValue::MakeImaginary(double(i));
    else if (i % 83 == 11)
        value = ZDataValue(std::numeric_limits<double>::quiet_NaN());
    else if (i % 67 == 2)
        value = ZDataValue(-0.0);
    else if (i % 7 == 3)
        value = ZDataValue(-value.GetRawValue() - 1.0);
    if (i % 11 == 4)
        value.AddAttributes(ZDataValue::NegativeRootBit);
    if (i % 5 == 0)
        value.AddAttributes(ZDataValue::SelectedBit);
    return value;
}

std::unique_ptr<ZDataCache> Store(int from, int to, bool times)
{
    auto store = std::make_unique<ZDataCache>();
    EXPECT_TRUE(store->Reserve(uint32_t(to - from)));
    for (int i = from; i < to; ++i)
        EXPECT_EQ(DataError::NoError, store->AppendValue(times ? ZDataValue(i * 0.1) : Sample(i)));
    return store;
}

bool SameBits(const ZDataValue& a, const ZDataValue& b)
{
    return std::memcmp(&a, &b, sizeof(ZDataValue)) == 0;
}

struct Range
{
    uint32_t first;
    uint32_t count;
};

class DataSetChainBlockReadTest : public StagingFolderTest
{
protected:
    void SetUp() override
    {
        StagingFolderTest::SetUp();
        // Two segments, the first ending inside the second tile.
        dataSet = std::make_unique<ZDataSet>(QUuid::createUuid(), 1, 1, false, ZDataSet::TimeVariable,
                                             Store(0, kFirstSegment, true), Store(0, kFirstSegment, false),
                                             nullptr);
        dataSet->StartNewSegment(Store(kFirstSegment, kSamples, false), Store(kFirstSegment, kSamples, true));
        ASSERT_EQ(uint32_t(kSamples), dataSet->GetDataCount());
    }
    void TearDown() override
    {
        input.reset();
        dataSet.reset();
        StagingFolderTest::TearDown();
    }

    // Every range read as a block matches the same values read one by one,
    // bit for bit; a read from past the shown values is refused. One vector
    // serves every read, as a display reuses its own. A value no selection
    // can hold (empty, imaginary, NaN) loses a stored selected mark on both.
    void ExpectBlocksMatchSingleReads(const std::vector<Range>& ranges, uint32_t shown)
    {
        QVector<ZDataValue> block;
        for (const Range& range : ranges) {
            SCOPED_TRACE(testing::Message() << "from " << range.first << " count " << range.count);
            uint32_t count = range.count;
            const DataError error = input->GetDataAtIndices(range.first, count, block);
            if (range.first >= shown && range.count > 0) {
                EXPECT_EQ(DataError::InvalidIndex, error);
                continue;
            }
            ASSERT_EQ(DataError::NoError, error);
            const uint32_t expected = std::min(range.count, shown - std::min(range.first, shown));
            ASSERT_EQ(expected, count);
            ASSERT_EQ(int(expected), block.size());
            for (uint32_t k = 0; k < count; ++k) {
                ZDataValue single;
                ASSERT_EQ(DataError::NoError, input->GetDataAtIndex(range.first + k, single));
                ASSERT_TRUE(SameBits(single, block[int(k)]))
                    << "at " << range.first + k << ": flags " << block[int(k)].GetFlags() << " value "
                    << block[int(k)].GetRawValue() << ", single " << single.GetFlags() << " value "
                    << single.GetRawValue();
            }
        }
    }

    std::unique_ptr<ZDataSet> dataSet;
    std::unique_ptr<ZDataInput> input;
};

TEST_F(DataSetChainBlockReadTest, TileReadsMatchSingleReadsAndTheDataSetsBlockRead)
{
    struct Chain
    {
        uint32_t length; // of a fixed-length preview; 0 for none
        double shift;
        int kind;
    };
    const Chain chains[] = {{0, 0.0, 3},     {kWhole, -10.0, 3}, {kWhole, 2.5, 3},
                            {2100, -1.5, 7}, {kSamples, 0.0, 1}, {0, 0.0, 5}};
    const std::vector<Range> ranges = {{0, kSamples}, {0, 1},        {1023, 2},  {1024, 1024},
                                       {1499, 3},     {1, 2599},     {2590, 50}, {0, kWhole},
                                       {5, 0},        {kSamples, 1}, {2099, 4},  {2000, 1}};
    for (const Chain& chain : chains) {
        SCOPED_TRACE(testing::Message() << "length " << chain.length << " kind " << chain.kind);
        input = std::make_unique<ZDataInput>(nullptr);
        input->SetUpstreamAdapter(new ZDataSetAdapter(dataSet.get()));
        input->AddUpstreamAdapter(new ZQuickCalcAdapter(ZQuickCalcAdapter::DefaultRank, chain.kind));
        if (chain.length != 0)
            input->AddUpstreamAdapter(new ZPreviewFixedLengthAdapter(chain.length, chain.shift));
        const uint32_t shown = std::min<uint32_t>(chain.length == 0 ? kWhole : chain.length, kSamples);
        ExpectBlocksMatchSingleReads(ranges, shown);
    }
}

TEST_F(DataSetChainBlockReadTest, AReadStopsWhereTheDataSetsValuesEnd)
{
    input = std::make_unique<ZDataInput>(nullptr);
    input->SetUpstreamAdapter(new ZDataSetAdapter(dataSet.get()));
    input->AddUpstreamAdapter(new ZQuickCalcAdapter(ZQuickCalcAdapter::DefaultRank, 3));
    QVector<ZDataValue> block(5000);
    uint32_t count = kWhole;
    ASSERT_EQ(DataError::NoError, input->GetDataAtIndices(2000, count, block));
    EXPECT_EQ(uint32_t(kSamples - 2000), count);
    EXPECT_EQ(kSamples - 2000, block.size());
    // Past the end: the data set's answer, with nothing shown.
    count = 10;
    EXPECT_EQ(DataError::InvalidIndex, input->GetDataAtIndices(kSamples, count, block));
    EXPECT_TRUE(block.isEmpty());
}

TEST_F(DataSetChainBlockReadTest, SmoothedTileReadsMatchSingleReads)
{
    const std::vector<Range> ranges = {{0, kSamples}, {0, 2},     {1, 9},       {1020, 10},
                                       {1497, 7},     {2590, 50}, {2597, 3},    {0, kWhole},
                                       {3, 2040},     {5, 0},     {kSamples, 1}};
    for (uint32_t length : {7u, 5u, 31u}) {
        SCOPED_TRACE(testing::Message() << "length " << length);
        input = std::make_unique<ZDataInput>(nullptr);
        input->SetUpstreamAdapter(new ZDataSetAdapter(dataSet.get()));
        input->AddUpstreamAdapter(new ZSmoothAdapter(49, length));
        ExpectBlocksMatchSingleReads(ranges, uint32_t(kSamples));
    }
}

// The chain a graph reads a column through, each link changing lanes: every
// kind of value through every pair of length units (a division, a power of
// two, none), with and without an index selection across a tile's and the
// segments' boundary, and an offset or none.
TEST_F(DataSetChainBlockReadTest, ConvertedSelectedAndOffsetTileReadsMatchSingleReads)
{
    QDomDocument units;
    ASSERT_TRUE(units.setContent(QStringLiteral("<D><Units><UnitGroup ID='5'>"
                                                "<Unit ID='0' Tag='m' Scale='1'/>"
                                                "<Unit ID='1' Tag='cm' Scale='100'/>"
                                                "<Unit ID='3' Tag='half' Scale='0.5'/>"
                                                "<Unit ID='4' Tag='ft' Scale='3.280839895013123'/>"
                                                "</UnitGroup></Units></D>")));
    ZUnitRegistry::Reset();
    ZUnitRegistry::Load(units);
    ZSelectionManager::CreateInstance();
    const QUuid scope = QUuid::createUuid();
    ZSelectionManager::Instance().AddScope(scope);
    const ZDataToken token(QUuid::createUuid(), dataSet->GetDataSetID(), 1000, 1280);

    struct Chain
    {
        ZData::UnitType base;
        ZData::UnitType shown;
        bool selection;
        double offset;
    };
    const Chain chains[] = {{1280, 1284, false, 2.5},
                            {1284, 1281, true, -0.75},
                            {1283, 1280, true, 0.0},
                            {1280, 1280, false, 1.0},
                            {1281, 1283, true, 3.0}};
    const std::vector<Range> ranges = {{0, kSamples}, {0, 1},        {1023, 2},  {1024, 1024},
                                       {1499, 3},     {1, 2599},     {2590, 50}, {0, kWhole},
                                       {5, 0},        {kSamples, 1}, {2047, 3},  {1000, 600}};
    bool selected = false;
    for (const Chain& chain : chains) {
        SCOPED_TRACE(testing::Message() << "units " << chain.base << " to " << chain.shown << " selection "
                                        << chain.selection << " offset " << chain.offset);
        if (chain.selection && !selected) {
            // Rows 1000 to 1600: across the second tile's start and the segments' boundary.
            const QUuid id = ZSelectionManager::Instance().CreateSelection(token, scope);
            ASSERT_FALSE(id.isNull());
            ZSelection range = ZSelectionManager::Instance().FindSelection(id);
            range.SetIndexRange(1000, 1600);
            ZSelectionSet* set =
                ZSelectionManager::Instance().FindSelectionSet(scope, ZSelectionSetKey(token));
            ASSERT_NE(nullptr, set);
            set->UpdateSelection(range, true, false, ZSelectionResult());
            selected = true;
        }
        input = std::make_unique<ZDataInput>(nullptr);
        input->SetUpstreamAdapter(new ZDataSetAdapter(dataSet.get()));
        auto* converter = new ZUnitConverterAdapter();
        converter->SetBaseUnit(chain.base);
        converter->SetConverterUnit(chain.shown);
        ASSERT_EQ(chain.base != chain.shown, converter->GetConversion().Applies());
        input->AddUpstreamAdapter(converter);
        // Without a selection the adapter reads a set that does not exist.
        const ZDataToken other(QUuid::createUuid(), QUuid::createUuid(), 1000, 1280);
        input->AddUpstreamAdapter(
            new ZSelectionAdapter(scope, ZSelectionSetKey(chain.selection ? token : other)));
        input->AddUpstreamAdapter(new ZAdapterOffset(ZAdapterOffset::OffsetType, chain.offset));
        ExpectBlocksMatchSingleReads(ranges, uint32_t(kSamples));
        if (chain.selection) {
            QVector<ZDataValue> block;
            uint32_t count = 7;
            // 1599 is stored unmarked and selected, 1605 stored marked and not.
            ASSERT_EQ(DataError::NoError, input->GetDataAtIndices(1599, count, block));
            EXPECT_TRUE(block[0].HasAttributes(ZDataValue::SelectedBit));
            EXPECT_FALSE(block[6].HasAttributes(ZDataValue::SelectedBit));
        }
    }
    input.reset();
    ZSelectionManager::DeleteInstance();
    ZUnitRegistry::Reset();
}

} // namespace
