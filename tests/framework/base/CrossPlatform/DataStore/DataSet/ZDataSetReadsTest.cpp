#include "DataStore/DataSet/ZDataSetReads.h"
#include "StagingFolderFixture.h"

#include "DataStore/DataSet/ZDataSegment.h"
#include "DataStore/Storage/ZDataCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using DataError = ZData::DataError;

std::unique_ptr<ZDataCache> ReadsStore(const std::vector<double>& values, uint32_t attributes = 0)
{
    auto store = std::make_unique<ZDataCache>();
    EXPECT_TRUE(store->Reserve(uint32_t(values.size())));
    for (double v : values)
        EXPECT_EQ(store->AppendValue(ZDataValue(attributes, v)), DataError::NoError);
    return store;
}

// The read side alone, over segments a test lays out, with the two answers
// a data set gives it set by the test and counted.
class ReadsUnderTest : public ZDataSetReads
{
public:
    // Appends a segment of times and values.
    void AddSegment(const std::vector<double>& times, const std::vector<double>& values,
                    uint32_t valueAttributes = 0)
    {
        AddStores(ReadsStore(times), ReadsStore(values, valueAttributes));
    }
    void AddStores(std::unique_ptr<ZDataCache> times, std::unique_ptr<ZDataCache> values)
    {
        m_segments.Append(std::make_unique<ZDataSegment>(std::move(values), std::move(times)));
    }
    void ShowOnly(uint32_t visible) { m_replay.SetWindow(true, visible, CountSamples(true)); }

    ZData::IDataInfo* GetDataInfo() override { return nullptr; }
    ZData::DataError GetRawIndependentAtIndex(uint32_t, ZDataValue&) const override
    {
        return ZData::DataError::InvalidOperation;
    }

    bool hasFormat = true;
    ZDataValue held;
    mutable int formatRequests = 0;

protected:
    bool FormatSample(const ZDataValue& number, ZStringValue& text) const override
    {
        ++formatRequests;
        if (!hasFormat)
            return false;
        text = ZStringValue(QStringLiteral("#%1").arg(number.ToDouble()));
        return true;
    }
    ZDataValue GetHeldSample() const override { return held; }
};

// The stores are file-backed: the staging folder comes first.
class DataSetReadsTest : public StagingFolderTest
{
protected:
    void SetUp() override
    {
        StagingFolderTest::SetUp();
        // Five samples in two segments: times 0.0 .. 0.4, values 10 .. 14.
        m_reads.AddSegment({0.0, 0.1, 0.2}, {10, 11, 12});
        m_reads.AddSegment({0.3, 0.4}, {13, 14});
    }

    // The stores close before the staging folder goes.
    void TearDown() override
    {
        m_owned.reset();
        StagingFolderTest::TearDown();
    }

    std::unique_ptr<ReadsUnderTest> m_owned = std::make_unique<ReadsUnderTest>();
    ReadsUnderTest& m_reads = *m_owned;
};

// A replay window of three: the reads of IDataRead see three samples, the
// full reads all five, whichever segment holds them.
TEST_F(DataSetReadsTest, ReplayWindowLimitsTheReadsButNotTheFullReads)
{
    m_reads.ShowOnly(3);
    ZDataValue value;
    EXPECT_EQ(m_reads.GetDataCount(), 3u);
    EXPECT_EQ(m_reads.GetFullDataCount(), 5u);
    EXPECT_EQ(m_reads.GetDataAtIndex(3, value), DataError::InvalidIndex);
    EXPECT_EQ(m_reads.GetFullDataAtIndex(3, value), DataError::NoError);
    EXPECT_DOUBLE_EQ(value.ToDouble(), 13.0);
    EXPECT_EQ(m_reads.GetLastData(value), DataError::NoError);
    EXPECT_DOUBLE_EQ(value.ToDouble(), 12.0);

    uint32_t count = 5;
    QVector<ZDataValue> values;
    EXPECT_EQ(m_reads.GetDataAtIndices(1, count, values), DataError::NoError);
    EXPECT_EQ(count, 2u);
    count = 5;
    EXPECT_EQ(m_reads.GetFullIndependentAtIndices(1, count, values), DataError::NoError);
    ASSERT_EQ(count, 4u);
    EXPECT_DOUBLE_EQ(values[3].ToDouble(), 0.4);
}

// The index search looks through every segment: a time of a sample, one
// between two samples rounded either way, one across the segments' seam and
// one outside the column (rounded up past the end: the column's end, or none
// when the index must exist).
TEST_F(DataSetReadsTest, IndexSearchesReachEverySegment)
{
    struct Case
    {
        double x;
        bool roundUp;
        bool mustExist;
        uint32_t index;
    };
    const Case cases[] = {
        {0.4, false, true, 4},   {0.3, true, true, 3},    {0.1, false, true, 1},
        {0.35, false, false, 3}, {0.35, true, false, 4},  {0.25, false, false, 2},
        {0.25, true, false, 3},  {0.35, false, true, 3},  {0.5, false, false, 4},
        {0.5, true, false, 5},   {0.5, true, true, ZDataSetReads::NoIndex},
        {-0.1, true, false, 0},  {-0.1, false, false, ZDataSetReads::NoIndex},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_reads.FindFullIndependentIndex(ZDataValue(c.x), c.roundUp, c.mustExist), c.index)
            << c.x << (c.roundUp ? " up" : " down") << (c.mustExist ? " must exist" : "");
}

// The value search looks in every segment too.
TEST_F(DataSetReadsTest, SearchesPastTheReplayWindowStopAtItsEdge)
{
    ReadsUnderTest single;
    single.AddSegment({0.0, 0.1, 0.2, 0.3, 0.4}, {10, 11, 12, 13, 14});
    single.ShowOnly(3);
    const ZDataValue late(0.4);
    // Rounded down the search lands on the newest visible sample; rounded up
    // it finds nothing visible. The full search is not limited.
    EXPECT_EQ(single.FindIndependentIndex(late, false, true), 2u);
    EXPECT_EQ(single.FindIndependentIndex(late, true, true), ZDataSetReads::NoIndex);
    EXPECT_EQ(single.FindFullIndependentIndex(late, true, true), 4u);

    m_reads.ShowOnly(3);
    EXPECT_EQ(m_reads.FindIndependentValue(late), ZDataSetReads::NoIndex);
    EXPECT_EQ(m_reads.FindFullIndependentValue(late), 4u);
}

// Numbers become text through the data set's format; without one the text
// stays empty and the read still succeeds, and an empty sample is no zero.
TEST_F(DataSetReadsTest, NumericSamplesReadAsTextOnlyThroughTheFormat)
{
    ZStringValue text;
    ASSERT_EQ(m_reads.GetStringAtIndex(4, text), DataError::NoError);
    EXPECT_EQ(text.Text(), QStringLiteral("#14"));

    m_reads.hasFormat = false;
    ASSERT_EQ(m_reads.GetStringAtIndex(4, text), DataError::NoError);
    EXPECT_TRUE(text.Text().isEmpty());

    ReadsUnderTest gaps;
    auto cleared = std::make_unique<ZDataCache>(true);
    ASSERT_TRUE(cleared->Reserve(1));
    ASSERT_EQ(cleared->AppendValue(ZDataValue()), DataError::NoError);
    gaps.AddStores(ReadsStore({0.0}), std::move(cleared));
    ASSERT_EQ(gaps.GetStringAtIndex(0, text), DataError::NoError);
    EXPECT_TRUE(text.Text().isEmpty());
    EXPECT_EQ(gaps.formatRequests, 0);

    EXPECT_EQ(m_reads.GetStringAtIndex(5, text), DataError::InvalidIndex);
}

// The newest sample wins while it is provisional; otherwise the reading the
// data set holds, and no held reading is ValueNotFound.
TEST_F(DataSetReadsTest, LastHeldValueIsTheProvisionalSampleElseTheHeldReading)
{
    ZDataValue value;
    EXPECT_EQ(m_reads.GetLastHeldData(value), DataError::ValueNotFound);
    m_reads.held = ZDataValue(42.0);
    ASSERT_EQ(m_reads.GetLastHeldData(value), DataError::NoError);
    EXPECT_DOUBLE_EQ(value.ToDouble(), 42.0);

    m_reads.AddSegment({0.5}, {99.0}, ZDataValue::ProvisionalBit);
    ASSERT_EQ(m_reads.GetLastHeldData(value), DataError::NoError);
    EXPECT_DOUBLE_EQ(value.ToDouble(), 99.0);
}

TEST(DataSetReadsEmptyTest, EveryReadOfNoSegmentsAnswersItsError)
{
    ReadsUnderTest empty;
    ZDataValue value(1.0);
    ZStringValue text;
    EXPECT_EQ(empty.GetDataCount(), 0u);
    EXPECT_EQ(empty.GetSegmentCount(), 0);
    EXPECT_EQ(empty.GetReceivingSegment(), nullptr);
    EXPECT_EQ(empty.GetLastData(value), DataError::InvalidIndex);
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(empty.GetLastString(text), DataError::InvalidIndex);
    EXPECT_EQ(empty.EvaluateAt(ZDataValue(0.0), value), DataError::InvalidOperation);
    EXPECT_EQ(empty.FindIndependentIndex(ZDataValue(0.0), false, false), ZDataSetReads::NoIndex);
}

} // namespace
